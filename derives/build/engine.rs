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
// `CXXSTDLIB`, each looked up first for the target, then with `HOST_`, then
// plain: a proc macro runs where the build runs, so cargo builds it, and runs
// its build script, with TARGET equal to HOST, also in a cross build. The
// choice is a plain function of
// the environment (`select`), so that the tests can run it for every platform
// on any machine; everything that runs a process is kept apart from it.
//
// This file is compiled into every user's clean build of the derive crate,
// and compiling it is the longest step of that build, so it stays plain: std
// only, no generics, closures or iterator chains of its own (each would be
// instantiated anew in every build script), one vector type for commands,
// byte loops rather than std's pattern searches and splits, joins by `cat`
// rather than `format!`, and one function that starts processes.
// Nothing here is unused by a build script, which rustc checks there; `pub`
// lets a test include the file inside a module of its own.
pub mod engine_build {
    use std::env;
    use std::ffi::OsString;
    use std::fs;
    use std::io::ErrorKind;
    use std::path::{Path, PathBuf};
    use std::process::{Child, Command, Output, Stdio};

    /// One static library: what goes into it.
    pub struct Library<'a> {
        /// Linked as `static=<name>`; the archive is `lib<name>.a` in OUT_DIR
        /// (`<name>.lib` for MSVC).
        pub name: &'a str,
        /// Directories whose `.cpp` files are compiled (not those of their
        /// subdirectories).
        pub sources: &'a [PathBuf],
        /// Passed as `-I`, in order. They and the sources' directories are
        /// watched whole, which also catches files added later; cargo
        /// watches the build script and what it includes by itself.
        pub include_dirs: &'a [PathBuf],
        /// File names among the sources that this build leaves out.
        pub skip: &'a [&'a str],
        /// Macros defined for every source (`-D`, `/D`).
        pub defines: &'a [String],
        /// How many derives of the table the sources build, for a source
        /// that states its weight per derive.
        pub derives: usize,
    }

    /// The environment as the build script sees it: cargo's variables and the
    /// user's. A function rather than `std::env`, so that tests can hand in
    /// any machine's.
    pub type Lookup<'a> = &'a dyn Fn(&str) -> Option<String>;

    fn process_env(name: &str) -> Option<String> {
        let value = env::var_os(name)?;
        Some(value.to_string_lossy().into_owned())
    }

    /// Builds the library and prints cargo's instructions. A failure prints
    /// its reason alone, on standard error, and exits: cargo then shows it
    /// as the last thing, with nothing of ours above it.
    pub fn build(lib: &Library) {
        match run(lib, &process_env) {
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

    fn platform(target: &str) -> Platform {
        let windows = has(target, &["-windows"]);
        let msvc = windows && target.ends_with("-msvc");
        let apple = has(target, &["-apple-"]);
        // libc++ is the system's C++ library on Apple systems, FreeBSD,
        // OpenBSD and Android (where `runtime` links it as `c++_shared`),
        // and beside LLVM MinGW. NetBSD and DragonFly build their base with
        // GCC.
        let default_stdlib = if msvc {
            None
        } else if apple
            || has(target, &["freebsd", "openbsd", "android"])
            || target.ends_with("-gnullvm")
        {
            Some("c++")
        } else {
            Some("stdc++")
        };
        let system_libs: &'static [&'static str] = if has(target, &["-linux"]) {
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
    }

    /// Everything chosen before any process runs.
    pub struct Toolchain {
        pub target: String,
        pub platform: Platform,
        pub cxx: Tool,
        /// The variable the compiler came from, or `None` for the
        /// platform's default.
        pub cxx_from: Option<String>,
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
    /// `CXX_<target>`, `CXX_<target with underscores>`, `HOST_CXX`, `CXX`.
    /// A proc macro and its build script run on the host, so cargo gives its
    /// build script the host as `TARGET` even in a cross build, and the
    /// variables meant for the cross target's own C++ (`TARGET_CXX`) are not
    /// read.
    pub fn var_names(var: &str, target: &str) -> Vec<String> {
        vec![
            cat(&[var, "_", target]),
            cat(&[var, "_", &replaced(target, '-', '_')]),
            cat(&["HOST_", var]),
            var.to_string(),
        ]
    }

    /// The value of the first of `var`'s names that is set (for a tool, to
    /// something other than blanks), and that name. Every name is recorded
    /// in `read`.
    fn first_set(
        lookup: Lookup,
        var: &str,
        target: &str,
        tool: bool,
        read: &mut Vec<String>,
    ) -> Option<(String, String)> {
        let mut found = None;
        for name in var_names(var, target) {
            if found.is_none() {
                if let Some(value) = lookup(&name) {
                    if !tool || !trimmed(&value).is_empty() {
                        found = Some((value, name.clone()));
                    }
                }
            }
            read.push(name);
        }
        found
    }

    /// A tool from its variables, or the platform's `default`. A value that
    /// names an existing file is one program, spaces and all
    /// (`C:\Program Files\...\cl.exe`); otherwise the words are split at
    /// blanks, which lets a wrapper stand first.
    fn tool(found: Option<&str>, default: &str) -> Tool {
        let value = match found {
            Some(value) => trimmed(value),
            None => default,
        };
        let words = if Path::new(value).is_file() {
            vec![value.to_string()]
        } else {
            words(value)
        };
        Tool { words }
    }

    /// A tool's flag syntax, from its words: MSVC's when a word's file name
    /// (lower-case, without `.exe`) is `msvc_name` or starts with
    /// `llvm_prefix`, or a word is `msvc_flag`. Any word counts, so that a
    /// wrapper may stand first.
    fn syntax_of(words: &[String], msvc_name: &str, llvm_prefix: &str, msvc_flag: &str) -> Syntax {
        for word in words {
            let name = after_last(word, b"/\\").to_ascii_lowercase();
            let stem = name.strip_suffix(".exe").unwrap_or(&name);
            if stem == msvc_name || stem.starts_with(llvm_prefix) || word == msvc_flag {
                return Syntax::Msvc;
            }
        }
        Syntax::Gnu
    }

    /// The toolchain for a build script whose `TARGET` (which is also the
    /// host) is given. Reads nothing but `lookup`.
    pub fn select(target: &str, lookup: Lookup) -> Toolchain {
        let platform = platform(target);
        let mut env_vars = Vec::new();

        let default = if platform.msvc {
            "cl.exe"
        } else if platform.windows {
            "g++"
        } else {
            "c++"
        };
        let (cxx, cxx_from) = match first_set(lookup, "CXX", target, true, &mut env_vars) {
            Some((value, name)) => (tool(Some(&value), default), Some(name)),
            None => (tool(None, default), None),
        };

        let (cxxflags, cxxflags_from) =
            match first_set(lookup, "CXXFLAGS", target, false, &mut env_vars) {
                Some((value, name)) => (words(&value), Some(name)),
                None => (Vec::new(), None),
            };

        let default = if platform.msvc { "lib.exe" } else { "ar" };
        let ar = match first_set(lookup, "AR", target, true, &mut env_vars) {
            Some((value, _)) => tool(Some(&value), default),
            None => tool(None, default),
        };

        let (stdlib, stdlib_from) =
            match first_set(lookup, "CXXSTDLIB", target, false, &mut env_vars) {
                Some((value, name)) => (Some(trimmed(&value).to_string()), Some(name)),
                None => (None, None),
            };

        let linker = match lookup("RUSTC_LINKER") {
            Some(linker) if !trimmed(&linker).is_empty() => linker,
            _ => "cc".to_string(),
        };
        // One of the comma-separated features.
        let crt_static = match lookup("CARGO_CFG_TARGET_FEATURE") {
            Some(features) => has(&cat(&[",", &features, ","]), &[",crt-static,"]),
            None => false,
        };
        // `cl`, `clang-cl` (also versioned, `clang-cl-14`) and any driver in
        // `--driver-mode=cl` speak MSVC's flags; `lib` and `llvm-lib` its
        // archiver's.
        let syntax = syntax_of(&cxx.words, "cl", "clang-cl", "--driver-mode=cl");
        let ar_syntax = syntax_of(&ar.words, "lib", "llvm-lib", "/lib");
        Toolchain {
            target: target.to_string(),
            platform,
            cxx,
            cxx_from,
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
#if defined(__clang__) && defined(__apple_build_version__)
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
    /// the macros leave open: a Clang is clang-cl when it takes MSVC's
    /// flags.
    pub fn read_probe(text: &str, syntax: Syntax) -> Probe {
        let msvc = syntax == Syntax::Msvc;
        let mut probe = Probe {
            family: if msvc { Family::Msvc } else { Family::Gcc },
            stdlib: None,
            cplusplus: 0,
            version: String::new(),
        };
        let mut at = 0;
        while let Some(line) = next_line(text, &mut at) {
            let line = trimmed(line);
            let (key, value) = match find(line.as_bytes(), b" ") {
                Some(at) => (&line[..at], unquoted(trimmed(&line[at + 1..]))),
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
                    probe.family = match value {
                        "clang" if msvc => Family::ClangCl,
                        "clang" => Family::Clang,
                        "apple-clang" => Family::AppleClang,
                        "msvc" => Family::Msvc,
                        "gcc" => Family::Gcc,
                        _ => probe.family,
                    }
                }
                "iofwd_version" => probe.version = value.to_string(),
                "iofwd_cplusplus" => {
                    probe.cplusplus = leading_number(value)
                }
                _ => {}
            }
        }
        probe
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
    //   again but runs more than twice the instructions. GCC has no `-Oz`
    //   before version 12, so `opt-level = "z"` gives `-Os`.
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

    /// The compile flags of a family for cargo's `OPT_LEVEL`: the
    /// optimisation first, then the warnings.
    pub fn profile(family: Family, opt_level: &str) -> &'static [&'static str] {
        match (family, opt_level) {
            (Family::Msvc | Family::ClangCl, "3") => &["/O2"],
            (Family::Msvc | Family::ClangCl, _) => &["/O1"],
            (_, "3") => &["-O3", "-Wall", "-Wextra"],
            (_, "s") | (Family::Gcc, "z") => &["-Os", "-Wall", "-Wextra"],
            (Family::Gcc, _) => &["-Og", "-Wall", "-Wextra"],
            _ => &["-Oz", "-Wall", "-Wextra"],
        }
    }

    /// Where the C++ library to link comes from.
    pub struct Runtime {
        /// The library for `rustc-link-lib` (`c++`, `stdc++`), or none.
        pub lib: Option<String>,
        /// Said in messages: "CXXSTDLIB", "the compiler", "the default".
        pub why: String,
    }

    fn push_words(command: &mut Vec<OsString>, words: &[String]) {
        for word in words {
            command.push(word.into());
        }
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

    impl Toolchain {
        fn start(&self) -> Vec<OsString> {
            let mut command = Vec::new();
            push_words(&mut command, &self.cxx.words);
            command
        }

        /// The flags that name the target's architecture to a GNU-style
        /// compiler or linker.
        fn push_arch(&self, command: &mut Vec<OsString>) {
            let arch = before(&self.target, b'-');
            if self.platform.apple {
                // Under Rosetta, Apple's compiler would otherwise build for
                // whichever architecture it happens to run as.
                let arch = if arch == "aarch64" { "arm64" } else { arch };
                command.push("-arch".into());
                command.push(arch.into());
            } else if arch == "x86_64" {
                command.push("-m64".into());
            } else if arch == "i686" || arch == "i586" || arch == "i386" {
                command.push("-m32".into());
            }
        }

        /// Preprocesses `probe` (a file holding [`PROBE`]) to standard output,
        /// with the flags of the compile, so that a `-stdlib=` among the
        /// user's flags shows.
        pub fn probe_command(&self, probe: &Path) -> Vec<OsString> {
            let mut command = self.start();
            match self.syntax {
                Syntax::Gnu => {
                    self.push_arch(&mut command);
                    command.push("-std=c++17".into());
                    push_words(&mut command, &self.cxxflags);
                    command.push("-E".into());
                    command.push("-P".into());
                }
                Syntax::Msvc => {
                    command.push("/nologo".into());
                    command.push("/std:c++17".into());
                    push_words(&mut command, &self.cxxflags);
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
            let mut arg = OsString::new();
            if self.syntax == Syntax::Msvc {
                arg.push("/Tp");
            }
            arg.push(source);
            arg
        }

        /// The compile command up to the file: program, our flags (`profile`
        /// among them), the include directories, then the user's flags, last
        /// so that they override ours.
        pub fn compile_args(
            &self,
            profile: &[&str],
            include_dirs: &[PathBuf],
            defines: &[String],
        ) -> Vec<OsString> {
            let mut command = self.start();
            let msvc = self.syntax == Syntax::Msvc;
            if msvc {
                // The C runtime as Rust's MSVC targets link it.
                let crt = if self.crt_static { "/MT" } else { "/MD" };
                for flag in &["/nologo", "/std:c++17", "/EHsc", "/utf-8", crt] {
                    command.push((*flag).into());
                }
            } else {
                self.push_arch(&mut command);
                command.push("-std=c++17".into());
                // GCC's assembler then reads the compiler's output as it is
                // written instead of after it, off the build's critical path
                // (Clang assembles in-process and accepts the flag).
                command.push("-pipe".into());
                // Objects in a shared library; Windows has no such thing.
                if !self.platform.windows {
                    command.push("-fPIC".into());
                }
            }
            for flag in profile {
                command.push((*flag).into());
            }
            for dir in include_dirs {
                if msvc {
                    command.push("/I".into());
                    command.push(dir.into());
                } else {
                    let mut flag = OsString::from("-I");
                    flag.push(dir);
                    command.push(flag);
                }
            }
            for define in defines {
                command.push(cat(&[if msvc { "/D" } else { "-D" }, define]).into());
            }
            push_words(&mut command, &self.cxxflags);
            command
        }

        /// The whole compile command of one file.
        pub fn compile_command(
            &self,
            args: &[OsString],
            source: &Path,
            object: &Path,
        ) -> Vec<OsString> {
            let mut command = Vec::new();
            for arg in args {
                command.push(arg.clone());
            }
            let mut out = OsString::new();
            if self.syntax == Syntax::Msvc {
                command.push("/c".into());
                command.push(self.source_arg(source));
                out.push("/Fo");
            } else {
                command.push("-c".into());
                command.push(source.into());
                command.push("-o".into());
            }
            out.push(object);
            command.push(out);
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
                cat(&[name, ".lib"])
            } else {
                cat(&["lib", name, ".a"])
            }
        }

        pub fn archive_command(&self, archive: &Path, objects: &[PathBuf]) -> Vec<OsString> {
            let mut command = Vec::new();
            push_words(&mut command, &self.ar.words);
            let mut out = OsString::new();
            if self.ar_syntax == Syntax::Msvc {
                command.push("/NOLOGO".into());
                out.push("/OUT:");
            } else {
                command.push("crs".into());
            }
            out.push(archive);
            command.push(out);
            for object in objects {
                command.push(object.into());
            }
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
                    cat(&["the default for ", &self.target]),
                ),
            };
            // Android's libc++ is `c++_shared`, whoever named it.
            let lib = if lib.is_empty() {
                None
            } else if lib == "c++" && has(&self.target, &["android"]) {
                Some("c++_shared".to_string())
            } else {
                Some(lib)
            };
            Runtime { lib, why }
        }

        /// What cargo is told to link, given the archive's directory.
        pub fn link_lines(&self, name: &str, out_dir: &Path, runtime: &Runtime) -> Vec<String> {
            let mut lines = Vec::new();
            lines.push(cat(&[
                "cargo:rustc-link-search=native=",
                &out_dir.to_string_lossy(),
            ]));
            lines.push(cat(&["cargo:rustc-link-lib=static=", name]));
            if let Some(lib) = &runtime.lib {
                lines.push(cat(&["cargo:rustc-link-lib=", lib]));
            }
            lines
        }

        /// Links a shared object from every object of the library and the
        /// runtime as rustc will link the proc macro (with its linker,
        /// without the user's flags), but with undefined symbols refused, so
        /// that a library rustc could not load fails here, with a reason,
        /// rather than as "can't find crate". The objects are the archive's
        /// members, all of them, so the check need not wait for the archive.
        /// None on Windows, where linking a DLL already refuses them.
        pub fn link_check_command(
            &self,
            objects: &[PathBuf],
            runtime: &Runtime,
            output: &Path,
        ) -> Option<Vec<OsString>> {
            if self.platform.windows {
                return None;
            }
            let mut command = Vec::new();
            command.push(OsString::from(&self.linker));
            self.push_arch(&mut command);
            command.push("-shared".into());
            command.push("-o".into());
            command.push(output.into());
            for object in objects {
                command.push(object.into());
            }
            command.push(if self.platform.apple {
                "-Wl,-undefined,error".into()
            } else {
                "-Wl,-z,defs".into()
            });
            if let Some(lib) = &runtime.lib {
                // `static=stdc++` or `dylib=c++` name the same library.
                command.push(cat(&["-l", after_last(lib, b"=")]).into());
            }
            for lib in self.platform.system_libs {
                command.push(lib.into());
            }
            Some(command)
        }

        /// `CXX` as a message says it: its value and where it came from.
        fn cxx_said(&self) -> String {
            let program = joined(&self.cxx.words);
            match &self.cxx_from {
                Some(var) => cat(&["`", &program, "` (from ", var, ")"]),
                None => cat(&["`", &program, "` (the default; CXX is not set)"]),
            }
        }

        fn cxxflags_said(&self) -> String {
            match &self.cxxflags_from {
                Some(var) => cat(&[" with ", var, "=\"", &joined(&self.cxxflags), "\""]),
                None => String::new(),
            }
        }

        fn cannot_run_cxx(&self, e: std::io::Error) -> String {
            io_failure(
                &cat(&["io-forward: cannot run the C++ compiler ", &self.cxx_said()]),
                &e,
            )
        }
    }

    /// One compile: a source (a unit, or a file of the library) and its
    /// object.
    struct Job {
        source: PathBuf,
        object: PathBuf,
        weight: usize,
    }

    /// Builds the library; the lines for cargo on success, else a message.
    pub fn run(lib: &Library, lookup: Lookup) -> Result<Vec<String>, String> {
        let (target, out_dir) = match (lookup("TARGET"), lookup("OUT_DIR")) {
            (Some(target), Some(out_dir)) => (target, PathBuf::from(out_dir)),
            (None, _) => return Err("TARGET is not set; run by cargo".to_string()),
            _ => return Err("OUT_DIR is not set; run by cargo".to_string()),
        };
        let chain = select(&target, lookup);
        let extension = chain.object_extension();

        let obj_dir = out_dir.join(cat(&[lib.name, "-obj"]));
        create_dir(&obj_dir)?;
        let probe_file = out_dir.join("iofwd-probe.cpp");
        write_if_changed(&probe_file, PROBE)?;
        let probe_command = chain.probe_command(&probe_file);

        // The probe is a process the build waits for: it runs while the
        // sources are found and weighed.
        let probing = spawn(&probe_command);
        let found = find_sources(lib, &obj_dir, extension);
        let probed = finish(probing);
        let probe = check_probe(&chain, probed)?;
        let jobs = found?;

        let opt_level = lookup("OPT_LEVEL");
        let profile = profile(
            probe.family,
            match &opt_level {
                Some(level) => level,
                None => "",
            },
        );
        // Cargo gives every build script its job count; the machine's
        // parallelism stands in when something else runs this.
        let threads = match lookup("NUM_JOBS") {
            Some(n) => leading_number(&n),
            None => match std::thread::available_parallelism() {
                Ok(n) => n.get(),
                Err(_) => 1,
            },
        };
        let count = if threads < MAX_UNITS { threads } else { MAX_UNITS };
        let units = units(&obj_dir, jobs, count, extension)?;
        let args = chain.compile_args(profile, lib.include_dirs, lib.defines);
        let mut lines = compile_all(&chain, &args, &units)?;

        let archive = out_dir.join(chain.archive_name(lib.name));
        // `ar r` keeps members it is not given, so objects of removed sources
        // would linger in an old archive.
        let _ = fs::remove_file(&archive);
        let mut objects = Vec::new();
        for unit in &units {
            objects.push(unit.object.clone());
        }
        // The archiver and the link check, which reads the same objects, run
        // side by side; the archiver's failure is told first.
        let archiving = spawn(&chain.archive_command(&archive, &objects));
        let runtime = chain.runtime(&probe);
        let check_output = out_dir.join(cat(&[lib.name, "-link-check.so"]));
        let mut checking = None;
        if let Some(command) = chain.link_check_command(&objects, &runtime, &check_output) {
            checking = Some(spawn(&command));
        }
        let archived = finish(archiving);
        let mut checked = None;
        if let Some(started) = checking {
            checked = Some(finish(started));
        }
        let _ = fs::remove_file(&check_output);
        let ar = joined(&chain.ar.words);
        match archived {
            Ok(out) if out.status.success() => {}
            Ok(out) => {
                let head = cat(&["io-forward: the archiver `", &ar, "`"]);
                let mut message = failure(&head, &out, &diagnostics(&out, None));
                message.push_str("\nSet AR to an archiver for these objects.");
                return Err(message);
            }
            Err(e) => {
                let head = cat(&["io-forward: cannot run the archiver `", &ar, "`"]);
                let mut message = io_failure(&head, &e);
                message.push_str("\nInstall the compiler's archiver (io-forward's docs list each platform's, under Building) or name one in AR.");
                return Err(message);
            }
        }
        // Only what rustc's own link would also meet counts: undefined
        // symbols or a missing library. A linker that cannot be started, or
        // takes other flags than a C compiler's, leaves the verdict to rustc,
        // whose link errors name it.
        if let Some(Ok(out)) = checked {
            let said = diagnostics(&out, None);
            let refused = has(
                &said,
                &[
                    "undefined",
                    "Undefined",
                    "cannot find -l",
                    "library not found",
                    "unable to find library",
                ],
            );
            if !out.status.success() && refused {
                return Err(link_check_message(&chain, &probe, &runtime, &said));
            }
        }

        for var in &chain.env_vars {
            lines.push(cat(&["cargo:rerun-if-env-changed=", var]));
        }
        // A directory of both lists (engine/core) is watched once. The
        // lines are compared rather than the paths, whose equality would be
        // compiled into every build script for this alone.
        for dirs in &[lib.include_dirs, lib.sources] {
            for dir in dirs.iter() {
                let line = cat(&["cargo:rerun-if-changed=", &dir.to_string_lossy()]);
                let mut seen = false;
                for earlier in &lines {
                    seen |= *earlier == line;
                }
                if !seen {
                    lines.push(line);
                }
            }
        }
        for line in chain.link_lines(lib.name, &out_dir, &runtime) {
            lines.push(line);
        }
        Ok(lines)
    }

    /// Starts a tool with what it says captured; every process of the build
    /// is started here and waited for by `finish`.
    fn spawn(command: &[OsString]) -> std::io::Result<Child> {
        Command::new(&command[0])
            .args(&command[1..])
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
    }

    fn finish(started: std::io::Result<Child>) -> std::io::Result<Output> {
        started?.wait_with_output()
    }

    fn create_dir(dir: &Path) -> Result<(), String> {
        match fs::create_dir_all(dir) {
            Ok(()) => Ok(()),
            Err(e) => Err(io_failure(&cat(&["cannot create ", &dir.to_string_lossy()]), &e)),
        }
    }

    fn write_if_changed(path: &Path, text: &str) -> Result<(), String> {
        // Rewritten only when it changes, so that its timestamp does not make
        // anything look newer than it is.
        if let Ok(old) = fs::read_to_string(path) {
            if old == text {
                return Ok(());
            }
        }
        match fs::write(path, text) {
            Ok(()) => Ok(()),
            Err(e) => Err(io_failure(&cat(&["cannot write ", &path.to_string_lossy()]), &e)),
        }
    }

    /// The compiler's answer to the probe, or why there is none.
    fn check_probe(chain: &Toolchain, probed: std::io::Result<Output>) -> Result<Probe, String> {
        let out = match probed {
            Ok(out) => out,
            Err(e) if e.kind() == ErrorKind::NotFound => {
                return Err(format!(
                    "io-forward: no C++ compiler found: {} could not be started: {}.\n\
                     The derives run an engine written in C++17, which this build compiles.\n\
                     Install a C++ compiler (io-forward's docs list each platform's, under\n\
                     Building), or name one in CXX (CXX=clang++).",
                    chain.cxx_said(),
                    e
                ))
            }
            Err(e) => return Err(chain.cannot_run_cxx(e)),
        };
        if !out.status.success() {
            // Standard output holds the preprocessed text; only its error
            // lines count (cl writes its diagnostics there).
            let mut said = String::from_utf8_lossy(&out.stderr).into_owned();
            let stdout = String::from_utf8_lossy(&out.stdout);
            let mut at = 0;
            while let Some(line) = next_line(&stdout, &mut at) {
                if has(line, &["error"]) {
                    said.push_str(line);
                    said.push('\n');
                }
            }
            let mut hint = "";
            if has(&said, &["cstddef"]) {
                hint = "\nIts C++ headers are missing: install the C++ library it uses (on Debian, g++\n\
                        brings libstdc++'s; libc++-dev and libc++abi-dev for -stdlib=libc++).";
            } else if has(&said, &["c++17", "std:"]) {
                hint = "\nIt seems not to know C++17.";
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
                 The engine needs GCC 7, Clang 5, Apple Clang 10, MSVC 19.14 or newer\n\
                 (io-forward's docs list each platform's, under Building): point CXX at one,\n\
                 or take the older -std out of CXXFLAGS.",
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

    /// Whether `text` holds one of `words`.
    fn has(text: &str, words: &[&str]) -> bool {
        for word in words {
            if find(text.as_bytes(), word.as_bytes()).is_some() {
                return true;
            }
        }
        false
    }

    /// Where `word` first starts in `text`, byte by byte: the texts are a
    /// few kilobytes at most.
    fn find(text: &[u8], word: &[u8]) -> Option<usize> {
        let mut at = 0;
        while at + word.len() <= text.len() {
            if &text[at..at + word.len()] == word {
                return Some(at);
            }
            at += 1;
        }
        None
    }

    /// `text` with every `from` made `to`.
    fn replaced(text: &str, from: char, to: char) -> String {
        let mut out = String::new();
        for c in text.chars() {
            out.push(if c == from { to } else { c });
        }
        out
    }

    /// `parts` one after the other.
    fn cat(parts: &[&str]) -> String {
        let mut text = String::new();
        for part in parts {
            text.push_str(part);
        }
        text
    }

    /// `text`'s words, split at white space as `str::split_whitespace` does.
    fn words(text: &str) -> Vec<String> {
        let mut words = Vec::new();
        let mut word = String::new();
        for c in text.chars() {
            if !c.is_whitespace() {
                word.push(c);
            } else if !word.is_empty() {
                words.push(word);
                word = String::new();
            }
        }
        if !word.is_empty() {
            words.push(word);
        }
        words
    }

    /// `text` without the white space at either end, as `str::trim` gives
    /// it, whose pattern search would be compiled anew here.
    pub fn trimmed(text: &str) -> &str {
        let mut start = usize::MAX;
        let mut end = 0;
        let mut at = 0;
        for c in text.chars() {
            at += c.len_utf8();
            if !c.is_whitespace() {
                if start == usize::MAX {
                    start = at - c.len_utf8();
                }
                end = at;
            }
        }
        if start == usize::MAX {
            return "";
        }
        &text[start..end]
    }

    /// The line of `text` that starts at `*at`, without its "\n" or "\r\n",
    /// and `*at` moved past it; none when `*at` is at the end. The lines are
    /// those of `str::lines`, whose iterator would be compiled anew here (a
    /// last line's lone "\r" stays, as newer std keeps it).
    pub fn next_line<'a>(text: &'a str, at: &mut usize) -> Option<&'a str> {
        let bytes = text.as_bytes();
        let start = *at;
        if start >= bytes.len() {
            return None;
        }
        let mut end = start;
        while end < bytes.len() && bytes[end] != b'\n' {
            end += 1;
        }
        *at = end + 1;
        if end > start && bytes[end - 1] == b'\r' && end < bytes.len() {
            end -= 1;
        }
        Some(&text[start..end])
    }

    /// `text` up to the first `sep`, all of it when there is none.
    fn before(text: &str, sep: u8) -> &str {
        match find(text.as_bytes(), &[sep]) {
            Some(at) => &text[..at],
            None => text,
        }
    }

    /// `text` after the last of any of `seps` (ASCII), all of it when there
    /// is none.
    fn after_last<'a>(text: &'a str, seps: &[u8]) -> &'a str {
        let bytes = text.as_bytes();
        let mut start = bytes.len();
        while start > 0 && !seps.contains(&bytes[start - 1]) {
            start -= 1;
        }
        &text[start..]
    }

    /// `text` without the quotes around it: every leading and trailing `"`.
    fn unquoted(text: &str) -> &str {
        let bytes = text.as_bytes();
        let mut start = 0;
        let mut end = bytes.len();
        while start < end && bytes[start] == b'"' {
            start += 1;
        }
        while end > start && bytes[end - 1] == b'"' {
            end -= 1;
        }
        &text[start..end]
    }

    /// The number that `text` starts with, 0 when none.
    fn leading_number(text: &str) -> usize {
        let mut n: usize = 0;
        for b in text.bytes() {
            if !b.is_ascii_digit() {
                break;
            }
            n = n.saturating_mul(10).saturating_add((b - b'0') as usize);
        }
        n
    }

    fn link_check_message(
        chain: &Toolchain,
        probe: &Probe,
        runtime: &Runtime,
        said: &str,
    ) -> String {
        let lib = match &runtime.lib {
            Some(lib) => lib.as_str(),
            None => "none",
        };
        let mut message = format!(
            "io-forward: the engine compiled, but rustc could not load the proc macro built from it:\n\
             linked as a shared library with the C++ library `{}` (from {}), as rustc will\n\
             link it, but with undefined symbols refused, it fails:\n{}\n",
            lib,
            runtime.why,
            first_lines(said, 12)
        );
        let advice = if has(said, &["__asan", "__ubsan", "__tsan", "__msan", "__sanitizer"]) {
            format!(
                "The objects were built with a sanitizer{}.\n\
                 A proc macro runs inside rustc, which carries no sanitizer runtime: keep -fsanitize\n\
                 out of the host's flags, for example with HOST_CXXFLAGS (or CXXFLAGS_{}),\n\
                 which this build reads before CXXFLAGS.",
                chain.cxxflags_said(),
                chain.target
            )
        } else if has(
            said,
            &[
                "cannot find -l",
                "library not found for -l",
                "unable to find library",
            ],
        ) {
            format!(
                "The C++ library `{}` is not installed for linking (on Debian: libstdc++ comes with\n\
                 g++; libc++-dev and libc++abi-dev for libc++). Install it, or set CXXSTDLIB to the\n\
                 C++ library the compiler uses.",
                lib
            )
        } else if has(said, &["std::__1::", "NSt3__1", "__cxx11", "std::"]) {
            format!(
                "The C++ library `{}` is not the one the compiler ({}, {}) built against{}.\n\
                 Set CXXSTDLIB to the compiler's (`c++` for libc++, `stdc++` for libstdc++), or unset\n\
                 it to let the build ask the compiler; or change -stdlib in CXXFLAGS.",
                lib,
                probe.family.name(),
                probe.version,
                chain.cxxflags_said()
            )
        } else {
            format!(
                "Check that CXXSTDLIB names the C++ library the compiler uses (`c++` for libc++,\n\
                 `stdc++` for libstdc++), and that CXXFLAGS{} holds nothing that needs a\n\
                 runtime of its own (sanitizers, coverage, profiling).",
                chain.cxxflags_said()
            )
        };
        message.push_str(&advice);
        message
    }

    /// What a tool printed, both streams; MSVC's `cl` writes its
    /// diagnostics to standard output, after the name of the file.
    fn diagnostics(out: &Output, file_name: Option<&str>) -> String {
        let mut text = String::new();
        for stream in &[&out.stderr, &out.stdout] {
            let said = String::from_utf8_lossy(stream);
            let mut at = 0;
            while let Some(line) = next_line(&said, &mut at) {
                let echoed = match file_name {
                    Some(name) => trimmed(line) == name,
                    None => false,
                };
                if !echoed {
                    text.push_str(line);
                    text.push('\n');
                }
            }
        }
        text
    }

    /// The first `count` lines of `text`, indented, and how many more.
    fn first_lines(text: &str, count: usize) -> String {
        let mut shown = String::new();
        let mut total = 0;
        let mut at = 0;
        while let Some(line) = next_line(text, &mut at) {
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
            let more = (total - count).to_string();
            shown.push_str(&cat(&["\n    ... and ", &more, " more lines"]));
        }
        shown
    }

    /// Every `.cpp` file of the library's source directories, in path order
    /// within each, each with its object (one directory per source
    /// directory, which keeps equal file names apart) and its weight.
    fn find_sources(lib: &Library, obj_dir: &Path, extension: &str) -> Result<Vec<Job>, String> {
        let mut jobs: Vec<Job> = Vec::new();
        for tree in 0..lib.sources.len() {
            let dir = &lib.sources[tree];
            let entries = match fs::read_dir(dir) {
                Ok(entries) => entries,
                Err(e) => return Err(unreadable(dir, e)),
            };
            let first = jobs.len();
            for entry in entries {
                let source = match entry {
                    Ok(entry) => entry.path(),
                    Err(e) => return Err(unreadable(dir, e)),
                };
                // `is_file` follows symlinks: the packaged crate may reach
                // its sources through one.
                let cpp = match source.extension() {
                    Some(extension) => extension == "cpp",
                    None => false,
                };
                let mut skipped = false;
                if let Some(name) = source.file_name() {
                    for skip in lib.skip {
                        skipped |= name == *skip;
                    }
                }
                if !cpp || skipped || !source.is_file() {
                    continue;
                }
                let mut object = obj_dir.join(tree.to_string());
                if let Some(name) = source.file_name() {
                    object.push(name);
                }
                object.set_extension(extension);
                let weight = weight(&source, lib.derives);
                // Sorted by insertion, so that builds are reproducible: a
                // sort would be compiled anew into every build script, and
                // there are a dozen files.
                jobs.push(Job {
                    source,
                    object,
                    weight,
                });
                let mut at = jobs.len() - 1;
                while at > first && jobs[at - 1].source > jobs[at].source {
                    jobs.swap(at - 1, at);
                    at -= 1;
                }
            }
        }
        if jobs.is_empty() {
            return Err(cat(&["no C++ sources found for ", lib.name]));
        }
        Ok(jobs)
    }

    fn unreadable(dir: &Path, e: std::io::Error) -> String {
        let head = cat(&[
            "io-forward: cannot read the engine's sources in ",
            &dir.to_string_lossy(),
        ]);
        io_failure(&head, &e)
    }

    /// `head` and why an operation on a file or process failed.
    fn io_failure(head: &str, e: &std::io::Error) -> String {
        format!("{}: {}", head, e)
    }

    /// `head` (a tool) failed with `out`'s status, saying `said`, of which
    /// the first lines are shown.
    fn failure(head: &str, out: &Output, said: &str) -> String {
        format!("{} failed ({}):\n{}", head, out.status, first_lines(said, 20))
    }

    /// How much a source costs to compile, roughly: its number of `(`, which
    /// counts calls and declarations but not the rows of a data table, which
    /// are large and cheap to compile. A source whose cost no count of its
    /// text can see (tables made by constant evaluation) states it instead,
    /// in `(` of plain code per derive it builds, on a line
    /// `// unity weight per derive: <n>`.
    fn weight(source: &Path, derives: usize) -> usize {
        let text = match fs::read(source) {
            Ok(text) => text,
            // Weighs as an empty file; its compile then says what is wrong.
            Err(_) => return 0,
        };
        let marker = b"// unity weight per derive: ";
        if let Some(at) = find(&text, marker) {
            let rest = String::from_utf8_lossy(&text[at + marker.len()..]);
            return leading_number(&rest) * derives;
        }
        let mut count = 0;
        for byte in text {
            count += (byte == b'(') as usize;
        }
        count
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
        sources: Vec<Job>,
        count: usize,
        extension: &str,
    ) -> Result<Vec<Job>, String> {
        if count >= sources.len() {
            return Ok(sources);
        }
        // The heaviest source left goes to the lightest unit, first in path
        // order among equals.
        let mut unit_of = Vec::new();
        for _ in 0..sources.len() {
            unit_of.push(usize::MAX);
        }
        let mut loads = Vec::new();
        while loads.len() < count || loads.is_empty() {
            loads.push(0);
        }
        for _ in 0..sources.len() {
            let mut pick = usize::MAX;
            for i in 0..sources.len() {
                if unit_of[i] == usize::MAX
                    && (pick == usize::MAX || sources[i].weight > sources[pick].weight)
                {
                    pick = i;
                }
            }
            let mut lightest = 0;
            for u in 0..loads.len() {
                if loads[u] < loads[lightest] {
                    lightest = u;
                }
            }
            unit_of[pick] = lightest;
            loads[lightest] += sources[pick].weight;
        }
        let mut units = Vec::new();
        for u in 0..loads.len() {
            let mut text = String::new();
            let mut load = 0;
            for i in 0..sources.len() {
                if unit_of[i] == u {
                    load += sources[i].weight;
                    text.push_str("#include \"");
                    text.push_str(&replaced(&sources[i].source.to_string_lossy(), '\\', '/'));
                    text.push_str("\"\n");
                }
            }
            let source = obj_dir.join(cat(&["unit-", &u.to_string(), ".cpp"]));
            write_if_changed(&source, &text)?;
            units.push(Job {
                object: source.with_extension(extension),
                source,
                weight: load,
            });
        }
        Ok(units)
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
        let mut failure = None;
        let mut failures = 0;
        // One child per unit, in order.
        let mut children = running.into_iter();
        for unit in units {
            let child = match children.next() {
                Some(child) => child,
                None => break,
            };
            match finish_compile(chain, unit, child) {
                Ok(said) => {
                    let mut at = 0;
                    while let Some(line) = next_line(&said, &mut at) {
                        warnings.push(cat(&["cargo:warning=", line]));
                    }
                }
                Err(message) => {
                    failures += 1;
                    if failure.is_none() {
                        failure = Some(message);
                    }
                }
            }
        }
        let mut message = match failure {
            Some(message) => message,
            None => return Ok(warnings),
        };
        if failures > 1 {
            message.push_str(&format!(
                "\n({} more of {} units failed too.)",
                failures - 1,
                units.len()
            ));
        }
        message.push_str(&format!(
            "\nThe compiler was {}{}.\nIf the flags do not explain it, please report this with the output of `{} --version`.",
            chain.cxx_said(),
            chain.cxxflags_said(),
            match chain.cxx.words.last() {
                Some(program) => program.as_str(),
                None => "",
            }
        ));
        Err(message)
    }

    /// Starts one unit's compiler, with what it says captured.
    fn start_compile(chain: &Toolchain, args: &[OsString], unit: &Job) -> Result<Child, String> {
        if let Some(dir) = unit.object.parent() {
            create_dir(dir)?;
        }
        match spawn(&chain.compile_command(args, &unit.source, &unit.object)) {
            Ok(child) => Ok(child),
            Err(e) => Err(chain.cannot_run_cxx(e)),
        }
    }

    /// One unit's result: what the compiler said on success, or a message.
    fn finish_compile(
        chain: &Toolchain,
        unit: &Job,
        child: Result<Child, String>,
    ) -> Result<String, String> {
        let out = match child?.wait_with_output() {
            Ok(out) => out,
            Err(e) => return Err(chain.cannot_run_cxx(e)),
        };
        let file_name = match unit.source.file_name() {
            Some(name) => name.to_string_lossy().into_owned(),
            None => String::new(),
        };
        let said = diagnostics(&out, Some(&file_name));
        if !out.status.success() {
            let head = cat(&[
                "io-forward: the C++ engine did not compile: ",
                &unit.source.to_string_lossy(),
            ]);
            return Err(failure(&head, &out, &said));
        }
        Ok(said)
    }
}
