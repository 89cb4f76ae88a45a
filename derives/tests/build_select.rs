//! The build script's choice of C++ tools, run as the plain function it is
//! for every platform it knows, on this machine: which compiler, flags,
//! archiver and C++ library each environment gives, the commands built from
//! them, what a compiler's answer to the probe means, and which families
//! of the table of derives the cargo features build.
//!
//! The build script's own file is included, so these test the code that
//! runs; like it, nothing here may need more than Rust 1.63.

// The tests call the choice and the commands, not what runs processes: the
// build scripts use the rest.
#[allow(dead_code)]
mod script {
    include!("../build/engine.rs");
    include!("../build/families.rs");
}

use engine_build::{Family, Probe, Syntax, Toolchain};
use script::engine_build;
use std::cell::RefCell;
use std::ffi::OsString;
use std::path::{Path, PathBuf};

/// `select` with the environment given as pairs; also returns every name
/// that was looked up.
fn select_with(target: &str, env: &[(&str, &str)]) -> (Toolchain, Vec<String>) {
    let asked = RefCell::new(Vec::new());
    let chain = {
        let lookup = |name: &str| {
            asked.borrow_mut().push(name.to_string());
            env.iter()
                .find(|(n, _)| *n == name)
                .map(|(_, v)| v.to_string())
        };
        engine_build::select(target, &lookup)
    };
    (chain, asked.into_inner())
}

fn strings(command: &[OsString]) -> Vec<String> {
    command
        .iter()
        .map(|w| w.to_string_lossy().into_owned())
        .collect()
}

fn position(command: &[String], word: &str) -> usize {
    command
        .iter()
        .position(|w| w == word)
        .unwrap_or_else(|| panic!("`{}` not in {:?}", word, command))
}

const LINUX: &str = "x86_64-unknown-linux-gnu";

/// An environment: variables and their values.
type Env = &'static [(&'static str, &'static str)];

struct Case {
    name: &'static str,
    target: &'static str,
    env: Env,
    cxx: &'static [&'static str],
    /// The variable the compiler came from; `None` for the default.
    cxx_from: Option<&'static str>,
    syntax: Syntax,
    flags: &'static [&'static str],
    ar: &'static [&'static str],
    ar_syntax: Syntax,
    /// What CXXSTDLIB said: `None` when the compiler is to be asked.
    stdlib: Option<&'static str>,
}

const CASES: &[Case] = &[
    Case {
        name: "linux gnu, plain variables with a wrapper",
        target: LINUX,
        env: &[
            ("CXX", "ccache  c++"),
            ("CXXFLAGS", " -O2  -g "),
            ("AR", "llvm-ar"),
            ("CXXSTDLIB", "stdc++"),
        ],
        cxx: &["ccache", "c++"],
        cxx_from: Some("CXX"),
        syntax: Syntax::Gnu,
        flags: &["-O2", "-g"],
        ar: &["llvm-ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: Some("stdc++"),
    },
    Case {
        name: "aarch64 linux gnu, the target's own name first",
        target: "aarch64-unknown-linux-gnu",
        env: &[
            ("CXX_aarch64-unknown-linux-gnu", "g++-12"),
            ("CXX_aarch64_unknown_linux_gnu", "wrong-underscored"),
            ("HOST_CXX", "wrong-host"),
            ("CXX", "wrong-plain"),
            ("CXXFLAGS_aarch64-unknown-linux-gnu", "-march=armv8-a"),
            ("CXXFLAGS", "-wrong"),
            ("AR_aarch64-unknown-linux-gnu", "gcc-ar-12"),
            ("AR", "wrong-ar"),
        ],
        cxx: &["g++-12"],
        cxx_from: Some("CXX_aarch64-unknown-linux-gnu"),
        syntax: Syntax::Gnu,
        flags: &["-march=armv8-a"],
        ar: &["gcc-ar-12"],
        ar_syntax: Syntax::Gnu,
        stdlib: None,
    },
    Case {
        name: "x86_64 linux musl, the underscored name before HOST_",
        target: "x86_64-unknown-linux-musl",
        env: &[
            ("CXX_x86_64_unknown_linux_musl", "clang++"),
            ("HOST_CXX", "wrong-host"),
            ("CXX", "wrong-plain"),
            ("CXXSTDLIB_x86_64_unknown_linux_musl", "c++"),
            ("CXXSTDLIB", "stdc++"),
        ],
        cxx: &["clang++"],
        cxx_from: Some("CXX_x86_64_unknown_linux_musl"),
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: Some("c++"),
    },
    Case {
        name: "aarch64 linux musl, HOST_ before plain; an empty HOST_CXXFLAGS shields CXXFLAGS",
        target: "aarch64-unknown-linux-musl",
        env: &[
            ("HOST_CXX", "clang++"),
            ("CXX", "wrong-plain"),
            ("HOST_CXXFLAGS", ""),
            ("CXXFLAGS", "-fsanitize=address"),
            ("HOST_AR", "llvm-ar"),
        ],
        cxx: &["clang++"],
        cxx_from: Some("HOST_CXX"),
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["llvm-ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: None,
    },
    Case {
        name: "blank tools are not set",
        target: LINUX,
        env: &[
            ("CXX_x86_64-unknown-linux-gnu", "  "),
            ("HOST_CXX", ""),
            ("AR", " "),
        ],
        cxx: &["c++"],
        cxx_from: None,
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: None,
    },
    Case {
        name: "aarch64 apple darwin, sccache and an explicit library",
        target: "aarch64-apple-darwin",
        env: &[
            ("CXX", "sccache clang++"),
            ("CXXFLAGS", "-stdlib=libc++"),
            ("HOST_CXXSTDLIB", "c++"),
        ],
        cxx: &["sccache", "clang++"],
        cxx_from: Some("CXX"),
        syntax: Syntax::Gnu,
        flags: &["-stdlib=libc++"],
        ar: &["ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: Some("c++"),
    },
    Case {
        name: "x86_64 freebsd, variables set",
        target: "x86_64-unknown-freebsd",
        env: &[
            ("CXX", "g++13"),
            ("CXXSTDLIB", "stdc++"),
            ("AR", "gcc-ar13"),
        ],
        cxx: &["g++13"],
        cxx_from: Some("CXX"),
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["gcc-ar13"],
        ar_syntax: Syntax::Gnu,
        stdlib: Some("stdc++"),
    },
    Case {
        name: "windows msvc, clang-cl and llvm-lib; an empty CXXSTDLIB is none",
        target: "x86_64-pc-windows-msvc",
        env: &[
            ("CXX", "sccache clang-cl.exe"),
            ("CXXFLAGS", "/W4 /Zi"),
            ("AR", "llvm-lib"),
            ("CXXSTDLIB", ""),
        ],
        cxx: &["sccache", "clang-cl.exe"],
        cxx_from: Some("CXX"),
        syntax: Syntax::Msvc,
        flags: &["/W4", "/Zi"],
        ar: &["llvm-lib"],
        ar_syntax: Syntax::Msvc,
        stdlib: Some(""),
    },
    Case {
        name: "aarch64 windows msvc, a driver in cl mode and a full path",
        target: "aarch64-pc-windows-msvc",
        env: &[
            ("HOST_CXX", "clang++ --driver-mode=cl"),
            ("AR", "C:\\LLVM\\bin\\LLVM-LIB.EXE"),
        ],
        cxx: &["clang++", "--driver-mode=cl"],
        cxx_from: Some("HOST_CXX"),
        syntax: Syntax::Msvc,
        flags: &[],
        ar: &["C:\\LLVM\\bin\\LLVM-LIB.EXE"],
        ar_syntax: Syntax::Msvc,
        stdlib: None,
    },
    Case {
        name: "windows msvc, GNU-style clang++ and llvm-ar",
        target: "x86_64-pc-windows-msvc",
        env: &[("CXX", "clang++"), ("AR", "llvm-ar")],
        cxx: &["clang++"],
        cxx_from: Some("CXX"),
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["llvm-ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: None,
    },
    Case {
        name: "windows gnu on windows, variables set",
        target: "x86_64-pc-windows-gnu",
        env: &[
            ("CXX_x86_64_pc_windows_gnu", "clang++"),
            ("CXXSTDLIB", "c++"),
        ],
        cxx: &["clang++"],
        cxx_from: Some("CXX_x86_64_pc_windows_gnu"),
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: Some("c++"),
    },
    Case {
        // `cargo build --target aarch64-unknown-linux-gnu` on x86_64 builds
        // the proc macro for the host, and its build script's TARGET is the
        // host: the cross target's variables are for the target's own C++.
        name: "a cross build, as the proc macro's build script sees it",
        target: LINUX,
        env: &[
            ("CXX_aarch64-unknown-linux-gnu", "aarch64-linux-gnu-g++"),
            ("CXX_aarch64_unknown_linux_gnu", "aarch64-linux-gnu-g++"),
            ("TARGET_CXX", "aarch64-linux-gnu-g++"),
            ("CXXFLAGS_aarch64_unknown_linux_gnu", "-march=armv8.2-a"),
            ("TARGET_CXXFLAGS", "-march=armv8.2-a"),
            ("AR_aarch64-unknown-linux-gnu", "aarch64-linux-gnu-ar"),
            ("TARGET_CXXSTDLIB", "c++"),
        ],
        cxx: &["c++"],
        cxx_from: None,
        syntax: Syntax::Gnu,
        flags: &[],
        ar: &["ar"],
        ar_syntax: Syntax::Gnu,
        stdlib: None,
    },
];

/// With nothing set, each platform's own tools: the target (also the host),
/// the compiler and the archiver, and the syntax both speak.
const DEFAULTS: &[(&str, &str, &str, Syntax)] = &[
    (LINUX, "c++", "ar", Syntax::Gnu),
    ("x86_64-apple-darwin", "c++", "ar", Syntax::Gnu),
    ("x86_64-unknown-freebsd", "c++", "ar", Syntax::Gnu),
    ("x86_64-pc-windows-msvc", "cl.exe", "lib.exe", Syntax::Msvc),
    ("x86_64-pc-windows-gnu", "g++", "ar", Syntax::Gnu),
];

#[test]
fn tools_follow_the_variables_in_their_order() {
    let mut failures = Vec::new();
    let mut cases = Vec::new();
    for (target, cxx, ar, syntax) in DEFAULTS {
        cases.push(Case {
            name: target,
            target,
            env: &[],
            cxx: std::slice::from_ref(cxx),
            cxx_from: None,
            syntax: *syntax,
            flags: &[],
            ar: std::slice::from_ref(ar),
            ar_syntax: *syntax,
            stdlib: None,
        });
    }
    for case in CASES.iter().chain(&cases) {
        let (chain, asked) = select_with(case.target, case.env);
        let mut check = |what: &str, ok: bool, got: String| {
            if !ok {
                failures.push(format!("{}: {} was {}", case.name, what, got));
            }
        };
        check(
            "the compiler",
            chain.cxx.words == case.cxx,
            format!("{:?}", chain.cxx.words),
        );
        check(
            "where the compiler came from",
            chain.cxx_from.as_deref() == case.cxx_from,
            format!("{:?}", chain.cxx_from),
        );
        check(
            "the flag syntax",
            chain.syntax == case.syntax,
            format!("{:?}", chain.syntax),
        );
        check(
            "the flags",
            chain.cxxflags == case.flags,
            format!("{:?}", chain.cxxflags),
        );
        check(
            "the archiver",
            chain.ar.words == case.ar,
            format!("{:?}", chain.ar.words),
        );
        check(
            "the archiver's syntax",
            chain.ar_syntax == case.ar_syntax,
            format!("{:?}", chain.ar_syntax),
        );
        check(
            "CXXSTDLIB",
            chain.stdlib.as_deref() == case.stdlib,
            format!("{:?}", chain.stdlib),
        );
        // Every variable of the user's that was read is declared for
        // rerun-if-env-changed; the others are cargo's, which cargo tracks.
        for name in &asked {
            let cargos = ["RUSTC_LINKER", "CARGO_CFG_TARGET_FEATURE"];
            if !cargos.contains(&name.as_str()) && !chain.env_vars.contains(name) {
                failures.push(format!("{}: {} read but not declared", case.name, name));
            }
        }
    }
    assert!(failures.is_empty(), "\n{}", failures.join("\n"));
}

#[test]
fn every_variable_has_the_four_names_of_a_host_build() {
    let names = [
        "CXX_x86_64-unknown-linux-gnu",
        "CXX_x86_64_unknown_linux_gnu",
        "HOST_CXX",
        "CXX",
    ];
    assert_eq!(engine_build::var_names("CXX", LINUX), names);
    let (chain, _) = select_with(LINUX, &[]);
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        for name in engine_build::var_names(var, LINUX) {
            assert!(chain.env_vars.contains(&name), "{} is not declared", name);
        }
    }
}

#[test]
fn a_tool_that_is_an_existing_file_keeps_its_spaces() {
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("build select/Program Files");
    std::fs::create_dir_all(&dir).unwrap();
    let cl = dir.join("cl.exe");
    std::fs::write(&cl, "").unwrap();
    let cl = cl.to_string_lossy().into_owned();
    let (chain, _) = select_with("x86_64-pc-windows-msvc", &[("CXX", &cl)]);
    assert_eq!(chain.cxx.words, [cl]);
    assert_eq!(chain.syntax, Syntax::Msvc);
}

fn probe(family: Family, stdlib: Option<&'static str>) -> Probe {
    Probe {
        family,
        stdlib,
        cplusplus: 201703,
        version: String::new(),
    }
}

/// The commands for each platform: the compile in the family's syntax with
/// the user's flags last, the archive where rustc looks for it, the link
/// check where a shared object may keep undefined symbols, and the library
/// cargo is told to link.
#[test]
fn commands_speak_each_platforms_syntax() {
    struct Platform {
        target: &'static str,
        env: Env,
        family: Family,
        /// Our flags, each of which must come before the user's.
        ours: &'static [&'static str],
        /// Flags that must not be there.
        never: &'static [&'static str],
        archive: &'static str,
        object: &'static str,
        /// The link check's words after `-o <file>`; empty for none.
        check: &'static [&'static str],
        link: &'static str,
    }
    // The link check on Linux, gnu or musl, with libstdc++.
    const LINUX_CHECK: &[&str] = &[
        "a.o",
        "b.o",
        "-Wl,-z,defs",
        "-lstdc++",
        "-lpthread",
        "-lm",
        "-ldl",
    ];
    let table = [
        Platform {
            target: LINUX,
            env: &[("CXXFLAGS", "-O0 -DUSER")],
            family: Family::Gcc,
            ours: &["-m64", "-std=c++17", "-fPIC", "-Og", "-Wall", "-Iinc"],
            never: &["/c"],
            archive: "libengine.a",
            object: "o",
            check: LINUX_CHECK,
            link: "stdc++",
        },
        Platform {
            target: "aarch64-unknown-linux-musl",
            env: &[("CXX", "clang++"), ("CXXFLAGS", "-DUSER")],
            family: Family::Clang,
            ours: &["-std=c++17", "-fPIC", "-Oz", "-Iinc"],
            never: &["-m64", "-m32"],
            archive: "libengine.a",
            object: "o",
            check: LINUX_CHECK,
            link: "stdc++",
        },
        Platform {
            target: "aarch64-apple-darwin",
            env: &[("CXXFLAGS", "-DUSER")],
            family: Family::AppleClang,
            ours: &["-arch", "arm64", "-std=c++17", "-Oz", "-Iinc"],
            never: &["-Wl,-z,defs"],
            archive: "libengine.a",
            object: "o",
            check: &["a.o", "b.o", "-Wl,-undefined,error", "-lc++"],
            link: "c++",
        },
        Platform {
            target: "x86_64-unknown-freebsd",
            env: &[("CXXFLAGS", "-DUSER")],
            family: Family::Clang,
            ours: &["-m64", "-std=c++17", "-fPIC", "-Oz", "-Iinc"],
            never: &["-ldl"],
            archive: "libengine.a",
            object: "o",
            check: &["a.o", "b.o", "-Wl,-z,defs", "-lc++", "-lpthread", "-lm"],
            link: "c++",
        },
        Platform {
            target: "x86_64-pc-windows-msvc",
            env: &[("CXXFLAGS", "/DUSER")],
            family: Family::Msvc,
            ours: &[
                "/nologo",
                "/std:c++17",
                "/EHsc",
                "/utf-8",
                "/MD",
                "/O1",
                "/I",
                "inc",
            ],
            never: &["-fPIC", "/MT", "-std=c++17"],
            archive: "engine.lib",
            object: "obj",
            check: &[],
            link: "",
        },
        Platform {
            target: "x86_64-pc-windows-msvc",
            env: &[
                ("CXX", "clang-cl"),
                ("CARGO_CFG_TARGET_FEATURE", "fxsr,crt-static,sse"),
                ("CXXFLAGS", "/DUSER"),
            ],
            family: Family::ClangCl,
            ours: &["/nologo", "/std:c++17", "/EHsc", "/MT", "/O1", "/I", "inc"],
            never: &["/MD"],
            archive: "engine.lib",
            object: "obj",
            check: &[],
            link: "",
        },
        Platform {
            target: "x86_64-pc-windows-gnu",
            env: &[("CXXFLAGS", "-DUSER")],
            family: Family::Gcc,
            ours: &["-m64", "-std=c++17", "-Og", "-Iinc"],
            never: &["-fPIC"],
            archive: "libengine.a",
            object: "o",
            check: &[],
            link: "stdc++",
        },
        Platform {
            target: "i686-pc-windows-gnu",
            env: &[("CXXFLAGS", "-DUSER")],
            family: Family::Gcc,
            ours: &["-m32", "-std=c++17", "-Og", "-Iinc"],
            never: &["-fPIC", "-m64"],
            archive: "libengine.a",
            object: "o",
            check: &[],
            link: "stdc++",
        },
    ];
    for p in &table {
        let (chain, _) = select_with(p.target, p.env);
        // The compiler is not asked here: the platform's default library
        // stands in for its answer.
        let runtime = chain.runtime(&probe(p.family, None));
        let profile = engine_build::profile(p.family, "0");
        let args = chain.compile_args(
            profile,
            &[PathBuf::from("inc")],
            &["IOFWD_WITHOUT_TOKIO".to_string()],
        );
        let object = format!("unit.{}", chain.object_extension());
        let compile =
            strings(&chain.compile_command(&args, Path::new("unit.cpp"), Path::new(&object)));
        assert_eq!(compile[0], chain.cxx.words[0], "{}", p.target);
        // A family left out is a macro of ours, before the user's flags.
        let define = if chain.syntax == Syntax::Msvc {
            "/DIOFWD_WITHOUT_TOKIO"
        } else {
            "-DIOFWD_WITHOUT_TOKIO"
        };
        let defined = position(&compile, define);
        let user = compile
            .iter()
            .position(|w| w.ends_with("DUSER"))
            .expect("the user's flag");
        assert!(defined < user, "{}: {:?}", p.target, compile);
        for flag in p.ours {
            assert!(
                position(&compile, flag) < user,
                "{}: {} after the user's flags",
                p.target,
                flag
            );
        }
        for flag in p.never {
            assert!(
                !compile.iter().any(|w| w == flag),
                "{}: {} in {:?}",
                p.target,
                flag,
                compile
            );
        }
        let tail: Vec<&str> = compile[user + 1..].iter().map(|w| w.as_str()).collect();
        if chain.syntax == Syntax::Msvc {
            assert_eq!(tail, ["/c", "/Tpunit.cpp", "/Founit.obj"], "{}", p.target);
        } else {
            assert_eq!(tail, ["-c", "unit.cpp", "-o", "unit.o"], "{}", p.target);
        }
        assert_eq!(chain.object_extension(), p.object, "{}", p.target);

        let archive_name = chain.archive_name("engine");
        assert_eq!(archive_name, p.archive, "{}", p.target);
        let objects = [PathBuf::from("a.o"), PathBuf::from("b.o")];
        let archive = strings(&chain.archive_command(Path::new(&archive_name), &objects));
        let expected_archive: Vec<String> = if chain.ar_syntax == Syntax::Msvc {
            vec![
                "lib.exe".into(),
                "/NOLOGO".into(),
                format!("/OUT:{}", archive_name),
                "a.o".into(),
                "b.o".into(),
            ]
        } else {
            vec![
                "ar".into(),
                "crs".into(),
                archive_name.clone(),
                "a.o".into(),
                "b.o".into(),
            ]
        };
        assert_eq!(archive, expected_archive, "{}", p.target);

        let check = chain.link_check_command(&objects, &runtime, Path::new("check.so"));
        match check {
            None => assert!(p.check.is_empty(), "{}: no link check", p.target),
            Some(check) => {
                let check = strings(&check);
                assert_eq!(check[0], "cc", "{}", p.target);
                let after = position(&check, "check.so") + 1;
                assert_eq!(check[after..].to_vec(), p.check.to_vec(), "{}", p.target);
                assert!(
                    check[..after].contains(&"-shared".to_string()),
                    "{}",
                    p.target
                );
            }
        }

        let lines = chain.link_lines("engine", Path::new("OUT"), &runtime);
        let mut expected = vec![
            "cargo:rustc-link-search=native=OUT".to_string(),
            "cargo:rustc-link-lib=static=engine".to_string(),
        ];
        if !p.link.is_empty() {
            expected.push(format!("cargo:rustc-link-lib={}", p.link));
        }
        assert_eq!(lines, expected, "{}", p.target);
    }
}

#[test]
fn the_link_check_uses_cargos_linker_and_the_targets_arch() {
    let (chain, _) = select_with(
        "i686-unknown-linux-gnu",
        &[("RUSTC_LINKER", "/opt/bin/my-cc")],
    );
    let runtime = chain.runtime(&probe(Family::Gcc, Some("stdc++")));
    let check = strings(
        &chain
            .link_check_command(&[PathBuf::from("a.o")], &runtime, Path::new("o"))
            .unwrap(),
    );
    assert_eq!(&check[..3], ["/opt/bin/my-cc", "-m32", "-shared"]);
    // A library named with a kind links under its plain name.
    let (chain, _) = select_with(LINUX, &[("CXXSTDLIB", "static=stdc++")]);
    let runtime = chain.runtime(&probe(Family::Gcc, Some("stdc++")));
    let check = strings(
        &chain
            .link_check_command(&[PathBuf::from("a.o")], &runtime, Path::new("o"))
            .unwrap(),
    );
    assert!(check.contains(&"-lstdc++".to_string()), "{:?}", check);
    assert!(chain
        .link_lines("e", Path::new("d"), &runtime)
        .contains(&"cargo:rustc-link-lib=static=stdc++".to_string()));
}

/// CXXSTDLIB, when set, beats the compiler's answer, which beats the
/// platform's default.
#[test]
fn the_runtime_library_comes_from_the_variable_the_compiler_or_the_platform() {
    // (target, environment, the compiler's answer, the library, and why)
    type Lib = Option<&'static str>;
    #[rustfmt::skip]
    let table: &[(&str, Env, Lib, Lib, &str)] = &[
        (LINUX, &[], Some("stdc++"), Some("stdc++"), "the compiler's headers"),
        (LINUX, &[], Some("c++"), Some("c++"), "the compiler's headers"),
        (LINUX, &[], None, Some("stdc++"), "the default"),
        (LINUX, &[("CXXSTDLIB", "c++")], Some("stdc++"), Some("c++"), "CXXSTDLIB"),
        (LINUX, &[("CXXSTDLIB", "")], Some("stdc++"), None, "CXXSTDLIB"),
        (LINUX, &[("HOST_CXXSTDLIB", " c++ ")], None, Some("c++"), "HOST_CXXSTDLIB"),
        ("x86_64-unknown-linux-musl", &[], None, Some("stdc++"), "the default"),
        ("aarch64-apple-darwin", &[], None, Some("c++"), "the default"),
        ("x86_64-apple-darwin", &[], Some("c++"), Some("c++"), "the compiler's headers"),
        ("x86_64-unknown-freebsd", &[], None, Some("c++"), "the default"),
        ("x86_64-unknown-openbsd", &[], None, Some("c++"), "the default"),
        ("x86_64-unknown-netbsd", &[], None, Some("stdc++"), "the default"),
        ("x86_64-pc-windows-msvc", &[], None, None, "the default"),
        ("x86_64-pc-windows-msvc", &[], Some(""), None, "the compiler's headers"),
        ("x86_64-pc-windows-gnu", &[], None, Some("stdc++"), "the default"),
        ("x86_64-pc-windows-gnullvm", &[], None, Some("c++"), "the default"),
        ("aarch64-linux-android", &[], Some("c++"), Some("c++_shared"), "the compiler's headers"),
        // Android's libc++ by default as well.
        ("aarch64-linux-android", &[], None, Some("c++_shared"), "the default"),
    ];
    for (target, env, answer, lib, why) in table {
        let (chain, _) = select_with(target, env);
        let runtime = chain.runtime(&probe(Family::Clang, *answer));
        assert_eq!(
            runtime.lib.as_deref(),
            *lib,
            "{} {:?} {:?}",
            target,
            env,
            answer
        );
        assert!(runtime.why.starts_with(why), "{}: {}", target, runtime.why);
    }
}

#[test]
fn probe_answers_name_the_family_library_and_level() {
    let table: &[(&str, Syntax, Family, Option<&str>, usize)] = &[
        (
            "iofwd_stdlib \"libstdc++\"\niofwd_family \"gcc\"\niofwd_version \"12.2.0\"\niofwd_cplusplus 201703L\n",
            Syntax::Gnu,
            Family::Gcc,
            Some("stdc++"),
            201703,
        ),
        (
            "iofwd_stdlib \"libc++\"\niofwd_family \"apple-clang\"\niofwd_cplusplus 201703L",
            Syntax::Gnu,
            Family::AppleClang,
            Some("c++"),
            201703,
        ),
        (
            // cl: the MSVC STL, and a level only in _MSVC_LANG.
            "iofwd_stdlib \"msvc\"\r\niofwd_family \"msvc\"\r\niofwd_version 193933523\r\niofwd_cplusplus 201703L\r\n",
            Syntax::Msvc,
            Family::Msvc,
            Some(""),
            201703,
        ),
        (
            // The probe says "clang" for every Clang; MSVC's flags make it clang-cl.
            "iofwd_stdlib \"msvc\"\niofwd_family \"clang\"\niofwd_cplusplus 202002L\n",
            Syntax::Msvc,
            Family::ClangCl,
            Some(""),
            202002,
        ),
        (
            // clang++ for an MSVC target defines _MSC_VER but speaks GNU.
            "iofwd_family \"clang\"\niofwd_cplusplus 201703L\n",
            Syntax::Gnu,
            Family::Clang,
            None,
            201703,
        ),
        (
            "iofwd_stdlib \"libstdc++\"\niofwd_family \"gcc\"\niofwd_cplusplus 201402L\n",
            Syntax::Gnu,
            Family::Gcc,
            Some("stdc++"),
            201402,
        ),
        ("", Syntax::Gnu, Family::Gcc, None, 0),
        ("", Syntax::Msvc, Family::Msvc, None, 0),
    ];
    for (text, syntax, family, stdlib, level) in table {
        let probe = engine_build::read_probe(text, *syntax);
        assert_eq!(probe.family, *family, "{:?}", text);
        assert_eq!(probe.stdlib, *stdlib, "{:?}", text);
        assert_eq!(probe.cplusplus, *level, "{:?}", text);
    }
}

/// Each family's flags for every `OPT_LEVEL` cargo gives: in the family's
/// syntax, with one optimisation, first, and the GNU-style families' warnings.
/// The engine runs in every `cargo check`, so a debug build, or 1 or 2, gets
/// the family's own choice (GCC's `-Og`, Clang's `-Oz`, MSVC's `/O1`); a
/// user's 3, `s` or `z` is followed as the family's fastest or its size
/// optimisation, GCC having no `-Oz` before version 12.
#[test]
fn each_family_optimises_as_chosen_and_as_asked() {
    const LEVELS: [&str; 6] = ["0", "1", "2", "3", "s", "z"];
    // (family, its optimisation for each of LEVELS)
    let table: &[(Family, [&str; 6])] = &[
        (Family::Gcc, ["-Og", "-Og", "-Og", "-O3", "-Os", "-Os"]),
        (Family::Clang, ["-Oz", "-Oz", "-Oz", "-O3", "-Os", "-Oz"]),
        (
            Family::AppleClang,
            ["-Oz", "-Oz", "-Oz", "-O3", "-Os", "-Oz"],
        ),
        (Family::Msvc, ["/O1", "/O1", "/O1", "/O2", "/O1", "/O1"]),
        (Family::ClangCl, ["/O1", "/O1", "/O1", "/O2", "/O1", "/O1"]),
    ];
    for &(family, opts) in table {
        for (level, opt) in LEVELS.iter().zip(opts) {
            let flags = engine_build::profile(family, level);
            let what = format!("{:?} at opt-level {}: {:?}", family, level, flags);
            assert_eq!(flags.first(), Some(&opt), "{}", what);
            // Every flag in the syntax of the optimisation's.
            let lead = &opt[..1];
            for flag in flags {
                assert!(flag.starts_with(lead), "{}", what);
            }
            let count = flags.iter().filter(|f| f[1..].starts_with('O')).count();
            assert_eq!(count, 1, "{}", what);
            if lead == "-" {
                for warning in ["-Wall", "-Wextra"] {
                    assert!(flags.contains(&warning), "{}", what);
                }
            }
        }
    }
}

/// Each set of the crate's features builds the std derives and the families
/// it names, and no more: the others' macros are defined out, and with no
/// async family the async step's sources are left out as well.
#[test]
fn the_features_choose_the_families_built() {
    let def = include_str!("../engine/include/io_forward/derives.def");
    // The rows of each family, as the table has them.
    let rows = |family: &str| {
        def.lines()
            .filter(|line| line.starts_with("IOFWD_DERIVE("))
            .filter(|line| line.split(", ").nth(3) == Some(family))
            .count()
    };
    let (std, tokio, futures_io) = (rows("STD"), rows("TOKIO"), rows("FUTURES_IO"));
    assert!(std > 0 && tokio > 0 && futures_io > 0);
    // (features on, macros defined, derives built, the async step built)
    let table: [(&[&str], &[&str], usize, bool); 4] = [
        (
            &[],
            &["IOFWD_WITHOUT_TOKIO", "IOFWD_WITHOUT_FUTURES_IO"],
            std,
            false,
        ),
        (
            &["CARGO_FEATURE_TOKIO"],
            &["IOFWD_WITHOUT_FUTURES_IO"],
            std + tokio,
            true,
        ),
        (
            &["CARGO_FEATURE_FUTURES_IO"],
            &["IOFWD_WITHOUT_TOKIO"],
            std + futures_io,
            true,
        ),
        (
            &["CARGO_FEATURE_TOKIO", "CARGO_FEATURE_FUTURES_IO"],
            &[],
            std + tokio + futures_io,
            true,
        ),
    ];
    for (on, defines, derives, any_async) in table {
        let built = script::families::built(def, &|var| on.contains(&var));
        assert_eq!(built.defines, defines, "{:?}", on);
        assert_eq!(built.derives, derives, "{:?}", on);
        assert_eq!(built.any_async, any_async, "{:?}", on);
    }
    assert_eq!(
        script::families::feature_var("futures-io"),
        "CARGO_FEATURE_FUTURES_IO"
    );
}

/// The build script reads lines and trims words with loops of its own rather
/// than std's iterators: each must give what `str::lines` and `str::trim`
/// give, on every kind of line end and white space (but a last line's lone
/// "\r", which Rust 1.63's `lines` drops and newer ones keep, as the loop
/// does).
#[test]
fn lines_and_trimming_are_stds() {
    let texts = [
        "",
        "\n",
        "\n\n",
        "one",
        "one\n",
        "one\ntwo",
        "one\r\ntwo\r\n",
        "one\r\r\n",
        "\r\n\r\n",
        "a\rb\nc",
        "  iofwd_family \"gcc\"  \n\tiofwd_cplusplus 201703L\r\n",
        "\u{3000}wide\u{3000}\n\u{85}next\u{2028}",
        " \t ",
    ];
    for text in &texts {
        let mut ours = Vec::new();
        let mut at = 0;
        while let Some(line) = engine_build::next_line(text, &mut at) {
            ours.push(line);
        }
        assert_eq!(
            ours,
            text.lines().collect::<Vec<_>>(),
            "lines of {:?}",
            text
        );
        assert_eq!(
            engine_build::trimmed(text),
            text.trim(),
            "trim of {:?}",
            text
        );
        for line in ours {
            assert_eq!(
                engine_build::trimmed(line),
                line.trim(),
                "trim of {:?}",
                line
            );
        }
    }
}
