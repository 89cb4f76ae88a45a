// Compiling the C++ engine into a static archive for a Rust crate to link.
//
// Shared by every build script that links the engine: the derive crate's own
// `build.rs`, and crates that reuse the engine with front ends of their own,
// through `include!("<path>/derives/build/engine.rs");`. Everything sits in one
// module so that the includer's own imports cannot clash with these. It uses
// nothing newer than Rust 1.63, the oldest compiler the derive crate supports.
//
// The tools are chosen the way Rust's C and C++ build helpers document it, so
// that a user's settings for those carry over: `CXX`, `CXXFLAGS`, `AR` and
// `CXXSTDLIB`, each looked up first for the target, then for the kind of
// build (`HOST_` or `TARGET_`), then plain. The choice is a plain function of
// the environment (`select`), so that the tests can run it for every platform
// on any machine; everything that runs a process is kept apart from it.
//
// This file is compiled into every user's clean build of the derive crate, so
// it stays plain: std only, no generics of its own, few closures.
#[allow(dead_code)]
mod engine_build {
    use std::env;
    use std::ffi::OsString;
    use std::fs;
    use std::io::ErrorKind;
    use std::path::{Path, PathBuf};
    use std::process::{Command, Output, Stdio};
    use std::thread;

    /// A directory whose `.cpp` files are compiled.
    pub struct Sources {
        pub dir: PathBuf,
        /// Whether subdirectories are searched too.
        pub recursive: bool,
    }

    /// One static library: what goes into it and what invalidates it.
    pub struct Library<'a> {
        /// Linked as `static=<name>`; the archive is `lib<name>.a` in OUT_DIR
        /// (`<name>.lib` for MSVC).
        pub name: &'a str,
        pub sources: &'a [Sources],
        /// Files under `sources` that are not compiled.
        pub exclude: &'a [PathBuf],
        /// Passed as `-I`, in order; their files are watched like the sources.
        pub include_dirs: &'a [PathBuf],
        /// The build script and whatever it includes.
        pub build_files: &'a [PathBuf],
    }

    /// The environment as the build script sees it: cargo's variables and the
    /// user's. A function rather than `std::env`, so that tests can hand in
    /// any machine's.
    pub type Lookup<'a> = &'a dyn Fn(&str) -> Option<String>;

    /// Builds the library and prints cargo's instructions. A failure prints
    /// its reason alone, on standard error, and exits: cargo then shows it
    /// as the last thing, with nothing of ours above it.
    pub fn build(lib: &Library) {
        let lookup = |name: &str| env::var_os(name).map(|v| v.to_string_lossy().into_owned());
        match run(lib, &lookup) {
            Ok(lines) => {
                for line in lines {
                    println!("{}", line);
                }
            }
            Err(message) => {
                eprintln!("{}", message);
                std::process::exit(1);
            }
        }
    }

    /// Which flag syntax a tool speaks.
    #[derive(Clone, Copy, PartialEq, Eq, Debug)]
    pub enum Syntax {
        /// `-std=c++17 -c a.cpp -o a.o`, and `ar crs`.
        Gnu,
        /// `/std:c++17 /c a.cpp /Foa.obj`, and `lib.exe /OUT:`.
        Msvc,
    }

    /// The compiler, as it says it is.
    #[derive(Clone, Copy, PartialEq, Eq, Debug)]
    pub enum Family {
        Gcc,
        Clang,
        AppleClang,
        Msvc,
        ClangCl,
    }

    impl Family {
        pub fn name(self) -> &'static str {
            match self {
                Family::Gcc => "GCC",
                Family::Clang => "Clang",
                Family::AppleClang => "Apple Clang",
                Family::Msvc => "MSVC",
                Family::ClangCl => "clang-cl",
            }
        }
    }

    /// What the target triple decides.
    pub struct Platform {
        pub windows: bool,
        pub msvc: bool,
        pub apple: bool,
        /// The C++ library when the compiler does not tell.
        pub default_stdlib: Option<&'static str>,
        /// What rustc links beside a Rust dylib there, for the link check.
        pub system_libs: &'static [&'static str],
    }

    pub fn platform(target: &str) -> Platform {
        let windows = target.contains("-windows");
        let msvc = windows && target.ends_with("-msvc");
        let apple = target.contains("-apple-");
        let linux = target.contains("-linux");
        // libc++ is the system's C++ library on Apple systems, FreeBSD and
        // OpenBSD, and beside LLVM MinGW; Android's is libc++ as
        // `c++_shared`. NetBSD and DragonFly build their base with GCC.
        let default_stdlib = if msvc {
            None
        } else if target.contains("android") {
            Some("c++_shared")
        } else if apple
            || target.contains("freebsd")
            || target.contains("openbsd")
            || target.ends_with("-gnullvm")
        {
            Some("c++")
        } else {
            Some("stdc++")
        };
        let system_libs: &'static [&'static str] = if linux {
            &["-lpthread", "-lm", "-ldl"]
        } else if apple || windows {
            &[]
        } else {
            &["-lpthread", "-lm"]
        };
        Platform {
            windows,
            msvc,
            apple,
            default_stdlib,
            system_libs,
        }
    }

    /// A program and the words before the ones we add: `ccache c++` is
    /// `ccache` with `c++` as its first argument.
    pub struct Tool {
        pub words: Vec<String>,
        /// The variable it came from, or `None` for the platform's default.
        pub from: Option<String>,
    }

    /// Everything chosen before any process runs.
    pub struct Toolchain {
        pub target: String,
        pub platform: Platform,
        pub cxx: Tool,
        pub syntax: Syntax,
        /// The user's flags, and the variable they came from.
        pub cxxflags: Vec<String>,
        pub cxxflags_from: Option<String>,
        pub ar: Tool,
        pub ar_syntax: Syntax,
        /// `CXXSTDLIB` (or a variant) when set, `Some("")` meaning no library;
        /// otherwise the compiler is asked.
        pub stdlib: Option<String>,
        pub stdlib_from: Option<String>,
        /// What links the proc macro: the linker cargo was told to use, or
        /// the platform's C compiler, which is rustc's default.
        pub linker: String,
        /// The C runtime is linked statically (`+crt-static`, MSVC only).
        pub crt_static: bool,
        /// Every variable of the user's environment read, for
        /// `rerun-if-env-changed`; cargo's own are tracked by cargo.
        pub env_vars: Vec<String>,
    }

    /// The variable names for `var`, in the order they are looked up:
    /// `CXX_<target>`, `CXX_<target with underscores>`, `HOST_CXX` (or
    /// `TARGET_CXX` when building for another machine than this one), `CXX`.
    /// A proc macro and its build script run on the host, so cargo gives its
    /// build script the host as `TARGET` even in a cross build, and the
    /// variables meant for the cross target's own C++ are not read.
    pub fn var_names(var: &str, target: &str, host: &str) -> Vec<String> {
        let kind = if target == host { "HOST" } else { "TARGET" };
        vec![
            format!("{}_{}", var, target),
            format!("{}_{}", var, target.replace('-', "_")),
            format!("{}_{}", kind, var),
            var.to_string(),
        ]
    }

    /// The first of `names` that is set: for a tool, set to something other
    /// than blanks.
    fn first_set(lookup: Lookup, names: &[String], tool: bool) -> Option<(String, String)> {
        for name in names {
            if let Some(value) = lookup(name) {
                if !tool || !value.trim().is_empty() {
                    return Some((name.clone(), value));
                }
            }
        }
        None
    }

    /// A tool's words. A value that names an existing file is one program,
    /// spaces and all (`C:\Program Files\...\cl.exe`); otherwise the words
    /// are split at blanks, which lets a wrapper stand first.
    fn words(value: &str) -> Vec<String> {
        let value = value.trim();
        if Path::new(value).is_file() {
            return vec![value.to_string()];
        }
        value.split_whitespace().map(String::from).collect()
    }

    /// The file name of a word, lower-case, without `.exe`.
    fn stem(word: &str) -> String {
        let name = word.rsplit(['/', '\\']).next().unwrap_or(word);
        let name = name.to_ascii_lowercase();
        match name.strip_suffix(".exe") {
            Some(stem) => stem.to_string(),
            None => name,
        }
    }

    /// The compiler's flag syntax, from its name: `cl`, `clang-cl` (also
    /// versioned, `clang-cl-14`) and any driver in `--driver-mode=cl` speak
    /// MSVC's. Any word counts, so that a wrapper may stand first.
    pub fn compiler_syntax(words: &[String]) -> Syntax {
        for word in words {
            let stem = stem(word);
            if stem == "cl" || stem.starts_with("clang-cl") || word == "--driver-mode=cl" {
                return Syntax::Msvc;
            }
        }
        Syntax::Gnu
    }

    fn archiver_syntax(words: &[String]) -> Syntax {
        for word in words {
            let stem = stem(word);
            if stem == "lib" || stem.starts_with("llvm-lib") || word == "/lib" {
                return Syntax::Msvc;
            }
        }
        Syntax::Gnu
    }

    /// The toolchain for a build script whose `TARGET` and `HOST` are given.
    /// Reads nothing but `lookup`.
    pub fn select(target: &str, host: &str, lookup: Lookup) -> Toolchain {
        let platform = platform(target);
        let mut env_vars = Vec::new();
        let arch = target.split('-').next().unwrap_or("");
        // A MinGW compiler of another machine carries the target in its name;
        // on Windows itself it is plain `g++`.
        let mingw_prefix = if platform.windows && !platform.msvc && target != host {
            format!("{}-w64-mingw32-", arch)
        } else {
            String::new()
        };

        let names = var_names("CXX", target, host);
        let cxx = match first_set(lookup, &names, true) {
            Some((name, value)) => Tool {
                words: words(&value),
                from: Some(name),
            },
            None => {
                let program = if platform.msvc {
                    "cl.exe".to_string()
                } else if !mingw_prefix.is_empty() {
                    format!("{}g++", mingw_prefix)
                } else if platform.windows {
                    "g++".to_string()
                } else {
                    "c++".to_string()
                };
                Tool {
                    words: vec![program],
                    from: None,
                }
            }
        };
        env_vars.extend(names);

        let names = var_names("CXXFLAGS", target, host);
        let (cxxflags, cxxflags_from) = match first_set(lookup, &names, false) {
            Some((name, value)) => (
                value.split_whitespace().map(String::from).collect(),
                Some(name),
            ),
            None => (Vec::new(), None),
        };
        env_vars.extend(names);

        let names = var_names("AR", target, host);
        let ar = match first_set(lookup, &names, true) {
            Some((name, value)) => Tool {
                words: words(&value),
                from: Some(name),
            },
            None => {
                let program = if platform.msvc {
                    "lib.exe".to_string()
                } else {
                    format!("{}ar", mingw_prefix)
                };
                Tool {
                    words: vec![program],
                    from: None,
                }
            }
        };
        env_vars.extend(names);

        let names = var_names("CXXSTDLIB", target, host);
        let (stdlib, stdlib_from) = match first_set(lookup, &names, false) {
            Some((name, value)) => (Some(value.trim().to_string()), Some(name)),
            None => (None, None),
        };
        env_vars.extend(names);

        let linker = match lookup("RUSTC_LINKER") {
            Some(linker) if !linker.trim().is_empty() => linker,
            _ => "cc".to_string(),
        };
        let crt_static = lookup("CARGO_CFG_TARGET_FEATURE").map_or(false, |features| {
            features.split(',').any(|f| f == "crt-static")
        });
        let syntax = compiler_syntax(&cxx.words);
        let ar_syntax = archiver_syntax(&ar.words);
        Toolchain {
            target: target.to_string(),
            platform,
            cxx,
            syntax,
            cxxflags,
            cxxflags_from,
            ar,
            ar_syntax,
            stdlib,
            stdlib_from,
            linker,
            crt_static,
            env_vars,
        }
    }

    /// Preprocessed before the engine is built: which compiler this is, which
    /// C++ library its headers belong to and which language level the flags
    /// give. Values are string literals, which no predefined macro can
    /// rewrite (GCC defines `linux` as 1).
    pub const PROBE: &str = r#"#include <cstddef>
#if defined(_LIBCPP_VERSION)
iofwd_stdlib "libc++"
#elif defined(__GLIBCXX__) || defined(__GLIBCPP__)
iofwd_stdlib "libstdc++"
#elif defined(_MSVC_STL_VERSION) || defined(_CPPLIB_VER)
iofwd_stdlib "msvc"
#endif
#if defined(__clang__) && defined(_MSC_VER)
iofwd_family "clang-cl"
#elif defined(__clang__) && defined(__apple_build_version__)
iofwd_family "apple-clang"
#elif defined(__clang__)
iofwd_family "clang"
#elif defined(_MSC_VER)
iofwd_family "msvc"
#elif defined(__GNUC__)
iofwd_family "gcc"
#endif
#if defined(__VERSION__)
iofwd_version __VERSION__
#elif defined(_MSC_FULL_VER)
iofwd_version _MSC_FULL_VER
#endif
#if defined(_MSVC_LANG)
iofwd_cplusplus _MSVC_LANG
#else
iofwd_cplusplus __cplusplus
#endif
"#;

    /// What the compiler said about itself.
    pub struct Probe {
        pub family: Family,
        /// `c++`, `stdc++`, `Some("")` for MSVC's own, `None` when unknown.
        pub stdlib: Option<&'static str>,
        /// `__cplusplus` (`_MSVC_LANG` for MSVC), 0 when not given.
        pub cplusplus: usize,
        pub version: String,
    }

    /// Reads the probe's preprocessed output. The flag syntax settles what
    /// the macros leave open: a Clang that defines `_MSC_VER` is clang-cl
    /// only when it takes MSVC's flags.
    pub fn read_probe(text: &str, syntax: Syntax) -> Probe {
        let mut probe = Probe {
            family: if syntax == Syntax::Msvc {
                Family::Msvc
            } else {
                Family::Gcc
            },
            stdlib: None,
            cplusplus: 0,
            version: String::new(),
        };
        for line in text.lines() {
            let (key, value) = match line.trim().split_once(' ') {
                Some((key, value)) => (key, value.trim().trim_matches('"')),
                None => continue,
            };
            match key {
                "iofwd_stdlib" => {
                    probe.stdlib = match value {
                        "libc++" => Some("c++"),
                        "libstdc++" => Some("stdc++"),
                        "msvc" => Some(""),
                        _ => None,
                    }
                }
                "iofwd_family" => {
                    probe.family = match (value, syntax) {
                        ("clang-cl", Syntax::Msvc) | ("clang", Syntax::Msvc) => Family::ClangCl,
                        ("clang-cl", Syntax::Gnu) | ("clang", Syntax::Gnu) => Family::Clang,
                        ("apple-clang", _) => Family::AppleClang,
                        ("msvc", _) => Family::Msvc,
                        ("gcc", _) => Family::Gcc,
                        _ => probe.family,
                    }
                }
                "iofwd_version" => probe.version = value.to_string(),
                "iofwd_cplusplus" => {
                    probe.cplusplus = value.trim_end_matches('L').parse().unwrap_or(0)
                }
                _ => {}
            }
        }
        probe
    }

    /// The compile profile of one compiler family: optimisation, flags and
    /// the most translation units to split the engine into.
    pub struct Profile {
        pub flags: Vec<&'static str>,
        pub max_units: usize,
    }

    /// The profile for a family and cargo's `OPT_LEVEL`. Each family's
    /// choice is made in its own function below, and only there.
    pub fn profile(family: Family, opt_level: &str) -> Profile {
        match family {
            Family::Gcc => gcc_profile(opt_level),
            Family::Clang | Family::AppleClang => clang_profile(opt_level),
            Family::Msvc => msvc_profile(opt_level),
            Family::ClangCl => clang_cl_profile(opt_level),
        }
    }

    // Why these profiles. The engine is compiled in every user's clean build
    // and runs in every `cargo check` that expands a derive, so each profile
    // weighs the two. Its code is plain C-like C++ over a few thousand
    // lines: compiling it takes a fraction of a second of CPU at any level,
    // and it runs so little that the derives' share of a `cargo check` is the
    // Rust side of the bridge and the compiler's own work, not the engine
    // (about 20 k instructions per variant for all four std derives at the
    // levels chosen here, a fraction of a percent of checking a crate that
    // derives on a thousand enums).
    //
    // - GCC: `-Og`. It compiles in about two thirds of `-O1`'s time and runs
    //   within a fifth of `-O1`'s instructions; `-O0` compiles a little faster
    //   again but runs more than twice the instructions.
    // - Clang and Apple Clang: `-Oz`. Clang's `-O1` (which is also its `-Og`)
    //   costs nearly three times `-O0` to compile; `-Oz` compiles at about
    //   half the cost of `-O1` and runs within a sixth of its instructions.
    // - MSVC and clang-cl: `/O1`, optimisation for size, the counterpart of
    //   `-Oz`: MSVC has no level between none and full.
    //
    // Units: the sources are grouped into at most four translation units (and
    // never more than cargo's jobs). Each unit parses the same few headers
    // again and the files are small, so more units spend CPU for little
    // wall time, while one unit leaves a second core idle. A user's own
    // `opt-level = "s"` or `"z"`, or 3, is followed.

    /// At most this many translation units, whatever the job count.
    const MAX_UNITS: usize = 4;

    fn gnu_opt(opt_level: &str, default: &'static str) -> &'static str {
        match opt_level {
            "3" => "-O3",
            "s" => "-Os",
            "z" => "-Oz",
            _ => default,
        }
    }

    fn gcc_profile(opt_level: &str) -> Profile {
        // GCC has no -Oz before version 12.
        let opt = match opt_level {
            "z" => "-Os",
            _ => gnu_opt(opt_level, "-Og"),
        };
        Profile {
            flags: vec![opt, "-Wall", "-Wextra"],
            max_units: MAX_UNITS,
        }
    }

    fn clang_profile(opt_level: &str) -> Profile {
        Profile {
            flags: vec![gnu_opt(opt_level, "-Oz"), "-Wall", "-Wextra"],
            max_units: MAX_UNITS,
        }
    }

    fn msvc_profile(opt_level: &str) -> Profile {
        let opt = match opt_level {
            "3" => "/O2",
            _ => "/O1",
        };
        Profile {
            flags: vec![opt],
            max_units: MAX_UNITS,
        }
    }

    fn clang_cl_profile(opt_level: &str) -> Profile {
        msvc_profile(opt_level)
    }

    /// Where the C++ library to link comes from.
    pub struct Runtime {
        /// The library for `rustc-link-lib` (`c++`, `stdc++`), or none.
        pub lib: Option<String>,
        /// Said in messages: "CXXSTDLIB", "the compiler", "the default".
        pub why: String,
    }

    fn arch_flags(target: &str, platform: &Platform) -> Vec<OsString> {
        let arch = target.split('-').next().unwrap_or("");
        if platform.apple {
            // Under Rosetta, Apple's compiler would otherwise build for
            // whichever architecture it happens to run as.
            let arch = if arch == "aarch64" { "arm64" } else { arch };
            vec!["-arch".into(), arch.into()]
        } else if arch == "x86_64" {
            vec!["-m64".into()]
        } else if arch == "i686" || arch == "i586" || arch == "i386" {
            vec!["-m32".into()]
        } else {
            Vec::new()
        }
    }

    impl Toolchain {
        fn start(&self) -> Vec<OsString> {
            self.cxx.words.iter().map(OsString::from).collect()
        }

        fn user_flags(&self) -> Vec<OsString> {
            self.cxxflags.iter().map(OsString::from).collect()
        }

        /// Preprocesses `probe` (a file holding [`PROBE`]) to standard output,
        /// with the flags of the compile, so that a `-stdlib=` among the
        /// user's flags shows.
        pub fn probe_command(&self, probe: &Path) -> Vec<OsString> {
            let mut command = self.start();
            match self.syntax {
                Syntax::Gnu => {
                    command.extend(arch_flags(&self.target, &self.platform));
                    command.push("-std=c++17".into());
                    command.extend(self.user_flags());
                    command.push("-E".into());
                    command.push("-P".into());
                }
                Syntax::Msvc => {
                    command.push("/nologo".into());
                    command.push("/std:c++17".into());
                    command.extend(self.user_flags());
                    command.push("/EP".into());
                }
            }
            command.push(self.source_arg(probe));
            command
        }

        /// A source file as the compiler's argument. MSVC's syntax names it
        /// with `/Tp` (a C++ source): a bare absolute path such as
        /// `/work/x.cpp` would read as the option `/w` to clang-cl.
        fn source_arg(&self, source: &Path) -> OsString {
            match self.syntax {
                Syntax::Gnu => source.into(),
                Syntax::Msvc => {
                    let mut arg = OsString::from("/Tp");
                    arg.push(source);
                    arg
                }
            }
        }

        /// The compile command up to the file: program, our flags, the
        /// include directories, then the user's flags, last so that they
        /// override ours.
        pub fn compile_args(&self, profile: &Profile, include_dirs: &[PathBuf]) -> Vec<OsString> {
            let mut command = self.start();
            match self.syntax {
                Syntax::Gnu => {
                    command.extend(arch_flags(&self.target, &self.platform));
                    command.push("-std=c++17".into());
                    // Objects in a shared library; Windows has no such thing.
                    if !self.platform.windows {
                        command.push("-fPIC".into());
                    }
                }
                Syntax::Msvc => {
                    // The C runtime as Rust's MSVC targets link it.
                    let crt = if self.crt_static { "/MT" } else { "/MD" };
                    for flag in ["/nologo", "/std:c++17", "/EHsc", "/utf-8", crt] {
                        command.push(flag.into());
                    }
                }
            }
            command.extend(profile.flags.iter().map(OsString::from));
            for dir in include_dirs {
                match self.syntax {
                    Syntax::Gnu => {
                        let mut flag = OsString::from("-I");
                        flag.push(dir);
                        command.push(flag);
                    }
                    Syntax::Msvc => {
                        command.push("/I".into());
                        command.push(dir.into());
                    }
                }
            }
            command.extend(self.user_flags());
            command
        }

        /// The whole compile command of one file.
        pub fn compile_command(
            &self,
            args: &[OsString],
            source: &Path,
            object: &Path,
        ) -> Vec<OsString> {
            let mut command = args.to_vec();
            match self.syntax {
                Syntax::Gnu => {
                    command.push("-c".into());
                    command.push(source.into());
                    command.push("-o".into());
                    command.push(object.into());
                }
                Syntax::Msvc => {
                    command.push("/c".into());
                    command.push(self.source_arg(source));
                    let mut out = OsString::from("/Fo");
                    out.push(object);
                    command.push(out);
                }
            }
            command
        }

        pub fn object_extension(&self) -> &'static str {
            if self.platform.msvc {
                "obj"
            } else {
                "o"
            }
        }

        /// The archive's file name, where rustc looks for `static=<name>`.
        pub fn archive_name(&self, name: &str) -> String {
            if self.platform.msvc {
                format!("{}.lib", name)
            } else {
                format!("lib{}.a", name)
            }
        }

        pub fn archive_command(&self, archive: &Path, objects: &[PathBuf]) -> Vec<OsString> {
            let mut command: Vec<OsString> = self.ar.words.iter().map(OsString::from).collect();
            match self.ar_syntax {
                Syntax::Gnu => {
                    command.push("crs".into());
                    command.push(archive.into());
                }
                Syntax::Msvc => {
                    command.push("/NOLOGO".into());
                    let mut out = OsString::from("/OUT:");
                    out.push(archive);
                    command.push(out);
                }
            }
            command.extend(objects.iter().map(OsString::from));
            command
        }

        /// The C++ library to link: `CXXSTDLIB` when set, else the one the
        /// compiler's headers belong to, else the platform's.
        pub fn runtime(&self, probe: &Probe) -> Runtime {
            let (lib, why) = match (&self.stdlib, &self.stdlib_from, probe.stdlib) {
                (Some(lib), Some(from), _) => (lib.clone(), from.clone()),
                (_, _, Some(lib)) => (lib.to_string(), "the compiler's headers".to_string()),
                _ => (
                    self.platform.default_stdlib.unwrap_or("").to_string(),
                    format!("the default for {}", self.target),
                ),
            };
            let lib = if lib.is_empty() {
                None
            } else if lib == "c++" && self.target.contains("android") {
                Some("c++_shared".to_string())
            } else {
                Some(lib)
            };
            Runtime { lib, why }
        }

        /// What cargo is told to link, given the archive's directory.
        pub fn link_lines(&self, name: &str, out_dir: &Path, runtime: &Runtime) -> Vec<String> {
            let mut lines = vec![
                format!("cargo:rustc-link-search=native={}", out_dir.display()),
                format!("cargo:rustc-link-lib=static={}", name),
            ];
            if let Some(lib) = &runtime.lib {
                lines.push(format!("cargo:rustc-link-lib={}", lib));
            }
            lines
        }

        /// Links a shared object from the whole archive and the runtime as
        /// rustc will link the proc macro (with its linker, without the
        /// user's flags), but with undefined symbols refused, so that a
        /// library rustc could not load fails here, with a reason, rather
        /// than as "can't find crate". None on Windows, where linking a DLL
        /// already refuses them.
        pub fn link_check_command(
            &self,
            archive: &Path,
            runtime: &Runtime,
            output: &Path,
        ) -> Option<Vec<OsString>> {
            if self.platform.windows {
                return None;
            }
            let mut command: Vec<OsString> = vec![self.linker.clone().into()];
            command.extend(arch_flags(&self.target, &self.platform));
            command.push("-shared".into());
            command.push("-o".into());
            command.push(output.into());
            if self.platform.apple {
                let mut load = OsString::from("-Wl,-force_load,");
                load.push(archive);
                command.push(load);
                command.push("-Wl,-undefined,error".into());
            } else {
                command.push("-Wl,--whole-archive".into());
                command.push(archive.into());
                command.push("-Wl,--no-whole-archive".into());
                command.push("-Wl,-z,defs".into());
            }
            if let Some(lib) = &runtime.lib {
                // `static=stdc++` or `dylib=c++` name the same library.
                let name = lib.rsplit('=').next().unwrap_or(lib);
                command.push(format!("-l{}", name).into());
            }
            command.extend(self.platform.system_libs.iter().map(OsString::from));
            Some(command)
        }

        /// `CXX` as a message says it: its value and where it came from.
        fn cxx_said(&self) -> String {
            match &self.cxx.from {
                Some(var) => format!("`{}` (from {})", joined(&self.cxx.words), var),
                None => format!(
                    "`{}` (the default; CXX is not set)",
                    joined(&self.cxx.words)
                ),
            }
        }

        fn cxxflags_said(&self) -> String {
            match &self.cxxflags_from {
                Some(var) => format!(" with {}=\"{}\"", var, joined(&self.cxxflags)),
                None => String::new(),
            }
        }
    }

    struct Job {
        source: PathBuf,
        object: PathBuf,
        weight: u64,
    }

    /// Builds the library; the lines for cargo on success, else a message.
    pub fn run(lib: &Library, lookup: Lookup) -> Result<Vec<String>, String> {
        let target = lookup("TARGET").ok_or("TARGET is not set; run by cargo")?;
        let host = lookup("HOST").unwrap_or_else(|| target.clone());
        let out_dir = PathBuf::from(lookup("OUT_DIR").ok_or("OUT_DIR is not set; run by cargo")?);
        let opt_level = lookup("OPT_LEVEL").unwrap_or_default();
        let jobs_allowed = lookup("NUM_JOBS").and_then(|n| n.parse::<usize>().ok());
        let chain = select(&target, &host, lookup);

        let obj_dir = out_dir.join(format!("{}-obj", lib.name));
        fs::create_dir_all(&obj_dir)
            .map_err(|e| format!("cannot create {}: {}", obj_dir.display(), e))?;
        let probe_file = out_dir.join("iofwd-probe.cpp");
        write_if_changed(&probe_file, PROBE)?;
        let probe_command = chain.probe_command(&probe_file);

        // The probe is a process the build waits for: it runs while the
        // sources are found and weighed.
        let probing = Command::new(&probe_command[0])
            .args(&probe_command[1..])
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn();
        let found = find_sources(lib, &obj_dir, chain.object_extension());
        let probe = check_probe(&chain, probing.and_then(|child| child.wait_with_output()))?;
        let (jobs, watched) = found?;

        let profile = profile(probe.family, &opt_level);
        let threads = jobs_allowed
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1)
            .max(1);
        let units = units(
            &obj_dir,
            &jobs,
            threads.min(profile.max_units),
            chain.object_extension(),
        )?;
        let args = chain.compile_args(&profile, lib.include_dirs);
        let mut lines = compile_all(&chain, &args, &units)?;

        let archive = out_dir.join(chain.archive_name(lib.name));
        // `ar r` keeps members it is not given, so objects of removed sources
        // would linger in an old archive.
        let _ = fs::remove_file(&archive);
        let objects: Vec<PathBuf> = units.iter().map(|u| u.object.clone()).collect();
        let command = chain.archive_command(&archive, &objects);
        match output(&command) {
            Ok(out) if out.status.success() => {}
            Ok(out) => {
                return Err(format!(
                    "io-forward: the archiver `{}` failed ({}):\n{}\nSet AR to an archiver for these objects.",
                    joined(&chain.ar.words),
                    out.status,
                    first_lines(&diagnostics(&out, None), 20)
                ))
            }
            Err(e) => {
                return Err(format!(
                    "io-forward: cannot run the archiver `{}`: {}\nInstall it (it comes with the compiler's binutils, Xcode's command line tools or Visual Studio's C++ tools) or name one in AR.",
                    joined(&chain.ar.words),
                    e
                ))
            }
        }

        let runtime = chain.runtime(&probe);
        let check_output = out_dir.join(format!("{}-link-check.so", lib.name));
        if let Some(command) = chain.link_check_command(&archive, &runtime, &check_output) {
            let result = output(&command);
            let _ = fs::remove_file(&check_output);
            // Only what rustc's own link would also meet counts: undefined
            // symbols or a missing library. A linker that cannot be started,
            // or takes other flags than a C compiler's, leaves the verdict to
            // rustc, whose link errors name it.
            if let Ok(out) = result {
                let said = diagnostics(&out, None);
                let refused = [
                    "undefined",
                    "Undefined",
                    "cannot find -l",
                    "library not found",
                    "unable to find library",
                ];
                if !out.status.success() && refused.iter().any(|w| said.contains(w)) {
                    return Err(link_check_message(&chain, &probe, &runtime, &said));
                }
            }
        }

        for var in &chain.env_vars {
            lines.push(format!("cargo:rerun-if-env-changed={}", var));
        }
        for file in lib.build_files.iter().chain(watched.iter()) {
            lines.push(format!("cargo:rerun-if-changed={}", file.display()));
        }
        lines.extend(chain.link_lines(lib.name, &out_dir, &runtime));
        Ok(lines)
    }

    fn output(command: &[OsString]) -> std::io::Result<Output> {
        Command::new(&command[0]).args(&command[1..]).output()
    }

    fn write_if_changed(path: &Path, text: &str) -> Result<(), String> {
        // Rewritten only when it changes, so that its timestamp does not make
        // anything look newer than it is.
        if fs::read_to_string(path).ok().as_deref() != Some(text) {
            fs::write(path, text).map_err(|e| format!("cannot write {}: {}", path.display(), e))?;
        }
        Ok(())
    }

    /// The compiler's answer to the probe, or why there is none.
    fn check_probe(chain: &Toolchain, probed: std::io::Result<Output>) -> Result<Probe, String> {
        let out = match probed {
            Ok(out) => out,
            Err(e) if e.kind() == ErrorKind::NotFound => {
                return Err(format!(
                    "io-forward: no C++ compiler found: {} could not be started: {}.\n\
                     The derives run an engine written in C++17, which this build compiles.\n\
                     Install a C++ compiler, or name one in CXX (CXX=clang++):\n\
                     \x20 Debian, Ubuntu: apt install g++; Fedora: dnf install gcc-c++; Alpine: apk add g++\n\
                     \x20 macOS: xcode-select --install; FreeBSD: clang++ comes with the base system\n\
                     \x20 Windows: Visual Studio's C++ build tools, then build from a Developer Command\n\
                     \x20 Prompt, which puts cl.exe and lib.exe on PATH",
                    chain.cxx_said(),
                    e
                ))
            }
            Err(e) => {
                return Err(format!(
                    "io-forward: cannot run the C++ compiler {}: {}",
                    chain.cxx_said(),
                    e
                ))
            }
        };
        if !out.status.success() {
            // Standard output holds the preprocessed text; only its error
            // lines count (cl writes its diagnostics there).
            let mut said = String::from_utf8_lossy(&out.stderr).into_owned();
            for line in String::from_utf8_lossy(&out.stdout).lines() {
                if line.contains("error") {
                    said.push_str(line);
                    said.push('\n');
                }
            }
            let mut hint = "";
            if said.contains("cstddef") {
                hint = "\nIts C++ headers are missing: install the C++ library it uses (on Debian, g++\n\
                        brings libstdc++'s; libc++-dev and libc++abi-dev for -stdlib=libc++).";
            } else if said.contains("c++17") || said.contains("std:") {
                hint = "\nIt seems not to know C++17: the engine needs GCC 7, Clang 5, Apple Clang 10,\n\
                        MSVC 19.14 (Visual Studio 2017 15.7) or newer.";
            }
            return Err(format!(
                "io-forward: the C++ compiler {}{}\n\
                 failed on a test file that includes <cstddef> ({}):\n{}{}\n\
                 Point CXX at a working C++17 compiler, or fix CXXFLAGS.",
                chain.cxx_said(),
                chain.cxxflags_said(),
                out.status,
                first_lines(&said, 12),
                hint
            ));
        }
        let probe = read_probe(&String::from_utf8_lossy(&out.stdout), chain.syntax);
        if probe.cplusplus < 201703 {
            return Err(format!(
                "io-forward: the C++ compiler {}{}\n\
                 does not compile C++17: it gives __cplusplus = {} (version {}).\n\
                 The engine needs GCC 7, Clang 5, Apple Clang 10, MSVC 19.14 (Visual Studio 2017\n\
                 15.7) or newer: point CXX at one, or take the older -std out of CXXFLAGS.",
                chain.cxx_said(),
                chain.cxxflags_said(),
                probe.cplusplus,
                if probe.version.is_empty() {
                    "unknown"
                } else {
                    &probe.version
                }
            ));
        }
        Ok(probe)
    }

    fn link_check_message(
        chain: &Toolchain,
        probe: &Probe,
        runtime: &Runtime,
        said: &str,
    ) -> String {
        let lib = runtime.lib.as_deref().unwrap_or("none");
        let mut message = format!(
            "io-forward: the engine compiled, but rustc could not load the proc macro built from it:\n\
             linked as a shared library with the C++ library `{}` (from {}), as rustc will\n\
             link it, but with undefined symbols refused, it fails:\n{}\n",
            lib,
            runtime.why,
            first_lines(said, 12)
        );
        let has = |words: &[&str]| words.iter().any(|w| said.contains(w));
        if has(&["__asan", "__ubsan", "__tsan", "__msan", "__sanitizer"]) {
            message.push_str(&format!(
                "The objects were built with a sanitizer{}.\n\
                 A proc macro runs inside rustc, which carries no sanitizer runtime: keep -fsanitize\n\
                 out of the host's flags, for example with HOST_CXXFLAGS (or CXXFLAGS_{}),\n\
                 which this build reads before CXXFLAGS.",
                chain.cxxflags_said(),
                chain.target
            ));
        } else if has(&[
            "cannot find -l",
            "library not found for -l",
            "unable to find library",
        ]) {
            message.push_str(&format!(
                "The C++ library `{}` is not installed for linking (on Debian: libstdc++ comes with\n\
                 g++; libc++-dev and libc++abi-dev for libc++). Install it, or set CXXSTDLIB to the\n\
                 C++ library the compiler uses.",
                lib
            ));
        } else if has(&["std::__1::", "NSt3__1", "__cxx11", "std::"]) {
            message.push_str(&format!(
                "The C++ library `{}` is not the one the compiler ({}, {}) built against{}.\n\
                 Set CXXSTDLIB to the compiler's (`c++` for libc++, `stdc++` for libstdc++), or unset\n\
                 it to let the build ask the compiler; or change -stdlib in CXXFLAGS.",
                lib,
                probe.family.name(),
                probe.version,
                chain.cxxflags_said()
            ));
        } else {
            message.push_str(&format!(
                "Check that CXXSTDLIB names the C++ library the compiler uses (`c++` for libc++,\n\
                 `stdc++` for libstdc++), and that CXXFLAGS{} holds nothing that needs a\n\
                 runtime of its own (sanitizers, coverage, profiling).",
                chain.cxxflags_said()
            ));
        }
        message
    }

    /// What a tool printed, both streams; MSVC's `cl` writes its
    /// diagnostics to standard output, after the name of the file.
    fn diagnostics(out: &Output, file_name: Option<&str>) -> String {
        let mut text = String::new();
        for stream in [&out.stderr, &out.stdout] {
            for line in String::from_utf8_lossy(stream).lines() {
                if Some(line.trim()) == file_name {
                    continue;
                }
                text.push_str(line);
                text.push('\n');
            }
        }
        text
    }

    fn joined(words: &[String]) -> String {
        let mut text = String::new();
        for word in words {
            if !text.is_empty() {
                text.push(' ');
            }
            text.push_str(word);
        }
        text
    }

    /// The first `count` lines of `text`, indented, and how many more.
    fn first_lines(text: &str, count: usize) -> String {
        let mut shown = String::new();
        let mut total = 0;
        for line in text.lines() {
            total += 1;
            if total <= count {
                if total > 1 {
                    shown.push('\n');
                }
                shown.push_str("    ");
                shown.push_str(line);
            }
        }
        if total > count {
            shown.push_str(&format!("\n    ... and {} more lines", total - count));
        }
        shown
    }

    /// The sources to compile and the files to watch: the sources' and
    /// headers' files and their directories, which also catches files added
    /// later.
    fn find_sources(
        lib: &Library,
        obj_dir: &Path,
        extension: &str,
    ) -> Result<(Vec<Job>, Vec<PathBuf>), String> {
        let mut dirs: Vec<&PathBuf> = lib.sources.iter().map(|s| &s.dir).collect();
        dirs.extend(lib.include_dirs);
        dirs.sort();
        dirs.dedup();
        let mut watched = Vec::new();
        for dir in dirs {
            watched.push(dir.clone());
            watched.extend(files_under(dir, true, &["cpp", "h", "hpp", "inc", "def"])?);
        }
        let mut jobs = Vec::new();
        for (tree, sources) in lib.sources.iter().enumerate() {
            for source in files_under(&sources.dir, sources.recursive, &["cpp"])? {
                if lib.exclude.contains(&source) {
                    continue;
                }
                // Mirroring each tree's layout keeps equal file names in
                // different directories apart.
                let rel = source
                    .strip_prefix(&sources.dir)
                    .expect("found under its tree");
                let object = obj_dir
                    .join(tree.to_string())
                    .join(rel)
                    .with_extension(extension);
                let weight = weight(&source);
                jobs.push(Job {
                    source,
                    object,
                    weight,
                });
            }
        }
        if jobs.is_empty() {
            return Err(format!("no C++ sources found for {}", lib.name));
        }
        // A stale entry would otherwise go unnoticed once its file moved.
        for file in lib.exclude {
            if !file.is_file() {
                return Err(format!(
                    "{}: excluded source {} does not exist",
                    lib.name,
                    file.display()
                ));
            }
        }
        Ok((jobs, watched))
    }

    /// The translation units to compile: at most `count`, each including a
    /// share of the sources balanced by weight, or the sources themselves
    /// when there are no more sources than that. Every source parses the
    /// same standard headers, which costs more than most of them compile to,
    /// so fewer units make a build on few cores faster, while one unit per
    /// thread keeps all cores busy.
    ///
    /// Sources sharing a unit share its anonymous namespaces, and which
    /// sources share one depends on the job count. So the files of a library
    /// keep their internal names apart, and a unit includes its sources in
    /// the order they were found: every unit formed here is then a part, in
    /// the same order, of the whole library as one unit. The CMake build
    /// compiles exactly that (engine/CMakeLists.txt, `iofwd_unity_core` and
    /// `iofwd_unity_text`), so a clash fails every developer's build rather
    /// than only a cargo build at one or two jobs. Units that never group
    /// (one per file) would cost the clean build that a unity build saves.
    fn units(
        obj_dir: &Path,
        sources: &[Job],
        count: usize,
        extension: &str,
    ) -> Result<Vec<Job>, String> {
        if count >= sources.len() {
            return Ok(sources
                .iter()
                .map(|j| Job {
                    source: j.source.clone(),
                    object: j.object.clone(),
                    weight: j.weight,
                })
                .collect());
        }
        // The heaviest source left goes to the lightest unit, first in path
        // order among equals. Loops rather than sorts: a sort would be
        // compiled anew into every build script, and there are a dozen
        // sources.
        let mut unit_of = vec![usize::MAX; sources.len()];
        let mut loads = vec![0u64; count.max(1)];
        for _ in 0..sources.len() {
            let mut pick = usize::MAX;
            for (i, source) in sources.iter().enumerate() {
                if unit_of[i] == usize::MAX
                    && (pick == usize::MAX || source.weight > sources[pick].weight)
                {
                    pick = i;
                }
            }
            let mut lightest = 0;
            for (u, load) in loads.iter().enumerate() {
                if *load < loads[lightest] {
                    lightest = u;
                }
            }
            unit_of[pick] = lightest;
            loads[lightest] += sources[pick].weight;
        }
        // Each unit includes its sources in path order, as they were found.
        let mut units = Vec::new();
        for (u, weight) in loads.iter().enumerate() {
            let mut text = String::new();
            for (i, job) in sources.iter().enumerate() {
                if unit_of[i] == u {
                    let path = job.source.to_string_lossy().replace('\\', "/");
                    text.push_str(&format!("#include \"{}\"\n", path));
                }
            }
            let source = obj_dir.join(format!("unit-{}.cpp", u));
            write_if_changed(&source, &text)?;
            units.push(Job {
                object: source.with_extension(extension),
                source,
                weight: *weight,
            });
        }
        Ok(units)
    }

    /// How much a source costs to compile, roughly: its number of `(`, which
    /// counts calls and declarations but not the rows of a data table, which
    /// are large and cheap to compile.
    fn weight(source: &Path) -> u64 {
        match fs::read(source) {
            Ok(bytes) => bytes.iter().filter(|&&b| b == b'(').count() as u64,
            Err(_) => 0,
        }
    }

    /// Compiles every unit, each on a compiler of its own started at once:
    /// there are never more units than jobs. The compilers' warnings as
    /// cargo lines, or the first failure's first lines.
    fn compile_all(
        chain: &Toolchain,
        args: &[OsString],
        units: &[Job],
    ) -> Result<Vec<String>, String> {
        let mut running = Vec::new();
        for unit in units {
            running.push(start_compile(chain, args, unit));
        }
        let mut warnings = Vec::new();
        let mut failures = Vec::new();
        for (unit, child) in units.iter().zip(running) {
            match finish_compile(chain, unit, child) {
                Ok(said) => warnings.extend(said.lines().map(|l| format!("cargo:warning={}", l))),
                Err(message) => failures.push(message),
            }
        }
        if failures.is_empty() {
            return Ok(warnings);
        }
        let mut message = failures.swap_remove(0);
        if !failures.is_empty() {
            message.push_str(&format!(
                "\n({} more of {} units failed too.)",
                failures.len(),
                units.len()
            ));
        }
        message.push_str(&format!(
            "\nThe compiler was {}{}.\nIf the flags do not explain it, please report this with the output of `{} --version`.",
            chain.cxx_said(),
            chain.cxxflags_said(),
            chain.cxx.words.last().map_or("", |w| w.as_str())
        ));
        Err(message)
    }

    /// Starts one unit's compiler, with what it says captured.
    fn start_compile(
        chain: &Toolchain,
        args: &[OsString],
        unit: &Job,
    ) -> Result<std::process::Child, String> {
        if let Some(dir) = unit.object.parent() {
            fs::create_dir_all(dir)
                .map_err(|e| format!("cannot create {}: {}", dir.display(), e))?;
        }
        let command = chain.compile_command(args, &unit.source, &unit.object);
        Command::new(&command[0])
            .args(&command[1..])
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .map_err(|e| {
                format!(
                    "io-forward: cannot run the C++ compiler {}: {}",
                    chain.cxx_said(),
                    e
                )
            })
    }

    /// One unit's result: what the compiler said on success, or a message.
    fn finish_compile(
        chain: &Toolchain,
        unit: &Job,
        child: Result<std::process::Child, String>,
    ) -> Result<String, String> {
        let out = child?.wait_with_output().map_err(|e| {
            format!(
                "io-forward: cannot run the C++ compiler {}: {}",
                chain.cxx_said(),
                e
            )
        })?;
        let file_name = unit
            .source
            .file_name()
            .map(|n| n.to_string_lossy().into_owned());
        let said = diagnostics(&out, file_name.as_deref());
        if !out.status.success() {
            return Err(format!(
                "io-forward: the C++ engine did not compile: {} failed ({}):\n{}",
                unit.source.display(),
                out.status,
                first_lines(&said, 20)
            ));
        }
        Ok(said)
    }

    /// Files under `dir` with one of `extensions`, sorted so that builds are
    /// reproducible. Walks with an explicit stack.
    fn files_under(
        dir: &Path,
        recursive: bool,
        extensions: &[&str],
    ) -> Result<Vec<PathBuf>, String> {
        let mut found = Vec::new();
        let mut pending = vec![dir.to_path_buf()];
        while let Some(dir) = pending.pop() {
            let unreadable = |e: std::io::Error| {
                format!(
                    "io-forward: cannot read the engine's sources in {}: {}",
                    dir.display(),
                    e
                )
            };
            for entry in fs::read_dir(&dir).map_err(unreadable)? {
                let path = entry.map_err(unreadable)?.path();
                // Follows symlinks: the packaged crate may reach its sources
                // through one.
                if path.is_dir() {
                    if recursive {
                        pending.push(path);
                    }
                } else if path
                    .extension()
                    .and_then(|e| e.to_str())
                    .map_or(false, |e| extensions.contains(&e))
                {
                    found.push(path);
                }
            }
        }
        found.sort();
        Ok(found)
    }
}
