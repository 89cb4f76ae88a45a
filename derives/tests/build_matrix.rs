//! Real builds of the derive crate with the C++ toolchains of this machine:
//! each builds a small crate that derives `Read` and `Write` through the
//! proc macro and runs its test, with the compiler, flags and C++ library
//! chosen by the environment; and the setups that cannot work must fail in
//! the build script, saying why, never as rustc's "can't find crate". Then
//! the MSVC command lines, through clang-cl, and two versions of the crate
//! in one program.
//!
//! Each build compiles the engine from scratch in a target directory of its
//! own, which takes a while, so these are left out of a plain `cargo test`:
//! the test command runs them with `--ignored` (scripts/test.sh). They need
//! g++, clang++, libc++ (Debian's libc++-dev and libc++abi-dev), ccache and
//! llvm-lib, which scripts/env.sh installs.

// The tests run the build's steps one by one; the build script runs `build`.
#[allow(dead_code)]
mod script {
    include!("../build/engine.rs");
    include!("../build/families.rs");
}

use script::{engine_build, families};

use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

fn scratch() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("build-matrix")
}

fn derive_crate() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

fn host() -> String {
    let out = Command::new(rustc())
        .arg("-vV")
        .output()
        .expect("rustc -vV");
    let text = String::from_utf8_lossy(&out.stdout).into_owned();
    text.lines()
        .find_map(|l| l.strip_prefix("host: "))
        .expect("rustc -vV names the host")
        .to_string()
}

fn cargo() -> OsString {
    std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into())
}

fn rustc() -> OsString {
    std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into())
}

/// Whether the build script reads `name`: those are taken out of the
/// environment of every build, so that only a case's own settings count.
fn is_build_variable(name: &str) -> bool {
    let base = name
        .strip_prefix("HOST_")
        .or_else(|| name.strip_prefix("TARGET_"))
        .unwrap_or(name);
    ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"]
        .iter()
        .any(|v| base == *v || base.starts_with(&format!("{}_", v)))
}

/// `program subcommand --offline` on the crate of `manifest`, building into
/// `target_dir`, with no build variable of this test's own environment.
fn cargo_command(
    program: impl AsRef<OsStr>,
    subcommand: &str,
    manifest: &Path,
    target_dir: &Path,
) -> Command {
    let mut command = Command::new(program);
    command
        .arg(subcommand)
        .arg("--offline")
        .arg("--manifest-path")
        .arg(manifest)
        .arg("--target-dir")
        .arg(target_dir);
    for (name, _) in std::env::vars_os() {
        if is_build_variable(&name.to_string_lossy()) {
            command.env_remove(&name);
        }
    }
    command
}

/// A compiler that runs and fails, as a broken installation would.
fn broken_compiler() -> PathBuf {
    let path = scratch().join("broken-c++");
    fs::create_dir_all(scratch()).unwrap();
    fs::write(
        &path,
        "#!/bin/sh\necho 'broken-c++: this compiler is out of order' >&2\nexit 3\n",
    )
    .unwrap();
    #[cfg(unix)]
    {
        use std::os::unix::fs::PermissionsExt;
        fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
    }
    path
}

/// The derived crate: std's I/O traits, and each platform's handle traits
/// on that platform (built for Windows by the cross build), each impl
/// required where it is derived, so that the trait paths must resolve there.
const LIB_RS: &str = r#"use std::io::Cursor;

#[derive(io_forward::Read, io_forward::Write)]
pub enum Pipe {
    Growing(Cursor<Vec<u8>>),
    Fixed(Cursor<Box<[u8]>>),
}

#[cfg(unix)]
#[derive(io_forward::AsFd, io_forward::AsRawFd)]
pub enum Handle<S> {
    File(std::fs::File),
    Other(S),
}

#[cfg(unix)]
pub fn handle_impls() {
    use std::os::unix::io::{AsFd, AsRawFd};
    fn both<T: AsFd + AsRawFd>() {}
    both::<Handle<std::net::TcpStream>>();
}

#[cfg(windows)]
#[derive(io_forward::AsHandle, io_forward::AsRawHandle)]
pub enum Handle<S> {
    File(std::fs::File),
    Other(S),
}

#[cfg(windows)]
#[derive(io_forward::AsSocket, io_forward::AsRawSocket)]
pub enum Socket<S> {
    Tcp(std::net::TcpStream),
    Other(S),
}

#[cfg(windows)]
pub fn handle_impls() {
    use std::os::windows::io::{AsHandle, AsRawHandle, AsRawSocket, AsSocket};
    fn handles<T: AsHandle + AsRawHandle>() {}
    fn sockets<T: AsSocket + AsRawSocket>() {}
    handles::<Handle<std::fs::File>>();
    sockets::<Socket<std::net::UdpSocket>>();
}

#[test]
fn the_derived_impls_forward() {
    use std::io::{Read, Write};
    let mut pipe = Pipe::Growing(Cursor::new(b"through the engine".to_vec()));
    let mut text = String::new();
    pipe.read_to_string(&mut text).unwrap();
    assert_eq!(text, "through the engine");
    pipe.write_all(b", and back").unwrap();
    match pipe {
        Pipe::Growing(c) => assert_eq!(c.into_inner(), b"through the engine, and back"),
        Pipe::Fixed(_) => unreachable!(),
    }
    let mut fixed = Pipe::Fixed(Cursor::new(vec![0; 4].into_boxed_slice()));
    assert_eq!(fixed.write(b"too long").unwrap(), 4);
    assert_eq!(fixed.read(&mut [0; 4]).unwrap(), 0);
}
"#;

/// A crate of its own that uses the derives, with its own target directory.
fn user_crate(name: &str) -> PathBuf {
    let dir = scratch().join(name);
    // Built from scratch every time: a build left from an earlier run would
    // show nothing of this one's choices.
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(dir.join("src")).unwrap();
    let manifest = format!(
        "[package]\nname = \"iofwd-build-check\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n\
         [dependencies]\nio-forward = {{ path = {:?} }}\n\n[workspace]\n",
        derive_crate().to_string_lossy()
    );
    fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    fs::write(dir.join("src/lib.rs"), LIB_RS).unwrap();
    dir
}

struct Built {
    ok: bool,
    /// Cargo's and the test's output.
    said: String,
    /// The build script's instructions to cargo, on success.
    instructions: String,
    /// The engine's archive, on success.
    archive: Vec<u8>,
    /// In a cross build, whether the test executable for the target is a
    /// Windows program.
    windows_executable: bool,
}

/// An environment: variables and their values.
type Env = &'static [(&'static str, &'static str)];

/// Debian's Rust, which also has the standard library for Windows.
const DEBIAN_CARGO: &str = "/usr/bin/cargo";
const DEBIAN_RUSTC: &str = "/usr/bin/rustc";

/// Runs the derived crate's test, or in a cross build (`cross` the target)
/// builds it with Debian's toolchain for that target.
fn build(name: &str, env: &[(String, String)], cross: Option<&str>, jobs: usize) -> Built {
    let dir = user_crate(name);
    let target_dir = dir.join("target");
    let manifest = dir.join("Cargo.toml");
    let mut command = match cross {
        None => cargo_command(cargo(), "test", &manifest, &target_dir),
        Some(target) => {
            let mut command = cargo_command(DEBIAN_CARGO, "test", &manifest, &target_dir);
            command
                .env("RUSTC", DEBIAN_RUSTC)
                .arg("--no-run")
                .arg("--target")
                .arg(target);
            command
        }
    };
    command.arg("-j").arg(jobs.to_string());
    for (name, value) in env {
        command.env(name, value);
    }
    let out = command.output().expect("cargo runs");
    let said = format!(
        "{}{}",
        String::from_utf8_lossy(&out.stderr),
        String::from_utf8_lossy(&out.stdout)
    );
    let mut instructions = String::new();
    let mut archive = Vec::new();
    // The proc macro is built for the host, in the host's directory, also
    // in a cross build.
    if let Ok(entries) = fs::read_dir(target_dir.join("debug/build")) {
        for entry in entries.flatten() {
            let path = entry.path();
            if !path
                .file_name()
                .unwrap()
                .to_string_lossy()
                .starts_with("io-forward-")
            {
                continue;
            }
            if let Ok(text) = fs::read_to_string(path.join("output")) {
                instructions = text;
                archive = fs::read(path.join("out/libiofwd_engine.a")).unwrap_or_default();
            }
        }
    }
    let mut windows_executable = false;
    if let Some(target) = cross {
        let deps = target_dir.join(target).join("debug/deps");
        for entry in fs::read_dir(deps).into_iter().flatten().flatten() {
            let path = entry.path();
            if path.extension().map_or(false, |e| e == "exe") {
                windows_executable |= fs::read(&path).map_or(false, |b| b.starts_with(b"MZ"));
            }
        }
    }
    Built {
        ok: out.status.success(),
        said,
        instructions,
        archive,
        windows_executable,
    }
}

fn contains(haystack: &[u8], needle: &str) -> bool {
    haystack
        .windows(needle.len())
        .any(|w| w == needle.as_bytes())
}

enum Expect {
    /// Builds and passes its test, linking this C++ library, with objects
    /// from this compiler ("gcc" or "clang"; "" for either).
    Works {
        stdlib: &'static str,
        compiler: &'static str,
    },
    /// Fails in the build script with a message holding all of these.
    Fails(&'static [&'static str]),
}

struct Case {
    name: &'static str,
    env: Vec<(String, String)>,
    /// The target of a cross build, `None` for the host.
    cross: Option<&'static str>,
    expect: Expect,
}

fn vars(list: &[(&str, &str)]) -> Vec<(String, String)> {
    list.iter()
        .map(|(n, v)| (n.to_string(), v.to_string()))
        .collect()
}

fn works(
    name: &'static str,
    env: Vec<(String, String)>,
    stdlib: &'static str,
    compiler: &'static str,
) -> Case {
    Case {
        name,
        env,
        cross: None,
        expect: Expect::Works { stdlib, compiler },
    }
}

fn fails(name: &'static str, env: Vec<(String, String)>, phrases: &'static [&'static str]) -> Case {
    Case {
        name,
        env,
        cross: None,
        expect: Expect::Fails(phrases),
    }
}

/// What went wrong with one case, if anything.
fn check(case: &Case, jobs: usize) -> Option<String> {
    let built = build(case.name, &case.env, case.cross, jobs);
    let mut faults = Vec::new();
    if built.said.contains("can't find crate") {
        faults.push("rustc could not load the proc macro (\"can't find crate\")".to_string());
    }
    match &case.expect {
        Expect::Works { stdlib, compiler } => {
            if !built.ok {
                faults.push("the build or its test failed".to_string());
            } else if case.cross.is_some() {
                if !built.windows_executable {
                    faults.push("no Windows executable was built".to_string());
                }
            } else if !built.said.contains("test result: ok. 1 passed") {
                faults.push("the derived crate's test did not run".to_string());
            }
            let line = format!("cargo:rustc-link-lib={}\n", stdlib);
            if built.ok && !built.instructions.contains(&line) {
                faults.push(format!("the build script did not say `{}`", line.trim()));
            }
            // Each compiler signs its objects in their .comment section.
            let gcc = contains(&built.archive, "GCC: (");
            let clang = contains(&built.archive, "clang version");
            let right = match *compiler {
                "gcc" => gcc && !clang,
                "clang" => clang && !gcc,
                _ => gcc || clang,
            };
            if built.ok && !right {
                faults.push(format!(
                    "the engine was not compiled by {} (GCC: {}, Clang: {})",
                    compiler, gcc, clang
                ));
            }
        }
        Expect::Fails(phrases) => {
            if built.ok {
                faults.push("the build succeeded".to_string());
            }
            if !built.said.contains("failed to run custom build command") {
                faults.push("the build script did not fail".to_string());
            }
            for phrase in phrases.iter() {
                if !built.said.contains(phrase) {
                    faults.push(format!("the message does not say `{}`", phrase));
                }
            }
            // The reason is all the build script prints, and short.
            if built.said.contains("rerun-if-changed") {
                faults.push("rerun-if-changed lines are printed with the message".to_string());
            }
            let lines = built.said.lines().count();
            if lines > 40 {
                faults.push(format!("{} lines of output", lines));
            }
        }
    }
    if faults.is_empty() {
        None
    } else {
        Some(format!(
            "{}:\n  {}\n--- output ---\n{}\n--- build script ---\n{}",
            case.name,
            faults.join("\n  "),
            built.said,
            built.instructions
        ))
    }
}

/// Runs the cases a few at a time, each cargo with a share of the cores.
fn run_all(cases: &[Case]) {
    let cores = std::thread::available_parallelism().map_or(2, |n| n.get());
    let workers = (cores / 2).max(1).min(cases.len());
    let jobs = (cores / workers).max(1);
    let next = AtomicUsize::new(0);
    let faults = Mutex::new(Vec::new());
    std::thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                let case = match cases.get(i) {
                    Some(case) => case,
                    None => break,
                };
                if let Some(fault) = check(case, jobs) {
                    faults.lock().unwrap().push(fault);
                }
            });
        }
    });
    let faults = faults.into_inner().unwrap();
    assert!(faults.is_empty(), "\n{}", faults.join("\n\n"));
}

#[test]
#[ignore = "builds the engine once per toolchain; run by scripts/test.sh"]
fn builds_with_each_toolchain_of_this_machine() {
    let host = host();
    let broken = broken_compiler().to_string_lossy().into_owned();
    let ccache_dir = scratch().join("ccache-store");
    let _ = fs::remove_dir_all(&ccache_dir);
    let ccache_dir_text = ccache_dir.to_string_lossy().into_owned();
    let windows = "x86_64-pc-windows-gnu";
    let host_cxx = format!("CXX_{}", host);
    let cases = vec![
        works("g++", vars(&[("CXX", "g++")]), "stdc++", "gcc"),
        works("clang++", vars(&[("CXX", "clang++")]), "stdc++", "clang"),
        works(
            "clang++ with libc++, detected",
            vars(&[("CXX", "clang++"), ("CXXFLAGS", "-stdlib=libc++")]),
            "c++",
            "clang",
        ),
        works(
            "clang++ with libc++, named",
            vars(&[
                ("CXX", "clang++"),
                ("CXXFLAGS", "-stdlib=libc++"),
                ("CXXSTDLIB", "c++"),
            ]),
            "c++",
            "clang",
        ),
        works(
            "ccache",
            vars(&[("CXX", "ccache c++"), ("CCACHE_DIR", &ccache_dir_text)]),
            "stdc++",
            "",
        ),
        works(
            "CXX for the host over a broken CXX",
            vars(&[(&host_cxx, "clang++"), ("CXX", &broken)]),
            "stdc++",
            "clang",
        ),
        works(
            // The other target's settings are for its own C++, not for the
            // proc macro's.
            "HOST_CXX over a broken CXX and another target's",
            vars(&[
                ("HOST_CXX", "clang++"),
                ("CXX", &broken),
                ("TARGET_CXX", &broken),
                ("CXX_aarch64-unknown-linux-gnu", &broken),
                ("CXX_aarch64_unknown_linux_gnu", &broken),
                ("CXXFLAGS_aarch64_unknown_linux_gnu", "-fsanitize=address"),
            ]),
            "stdc++",
            "clang",
        ),
        works(
            "HOST_CXXFLAGS keeps a global sanitizer out",
            vars(&[("CXXFLAGS", "-fsanitize=address"), ("HOST_CXXFLAGS", "")]),
            "stdc++",
            "",
        ),
        Case {
            // `cargo build --target` for Windows: the proc macro is built for
            // the host, with the host's compiler, and the target's own C++
            // variables point at a broken one.
            cross: Some(windows),
            ..works(
                "a cross build for Windows",
                vars(&[
                    ("CXX_x86_64-pc-windows-gnu", &broken),
                    ("CXX_x86_64_pc_windows_gnu", &broken),
                    ("TARGET_CXX", &broken),
                    ("CXXFLAGS_x86_64_pc_windows_gnu", "-fsanitize=address"),
                ]),
                "stdc++",
                "gcc",
            )
        },
    ];
    run_all(&cases);
    // ccache ran: it stored results (files ending in R) in its directory.
    let mut stored = 0;
    let mut pending = vec![ccache_dir.clone()];
    while let Some(dir) = pending.pop() {
        for entry in fs::read_dir(&dir).into_iter().flatten().flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
            } else if path.to_string_lossy().ends_with('R') {
                stored += 1;
            }
        }
    }
    assert!(
        stored > 0,
        "ccache stored nothing in {}",
        ccache_dir.display()
    );
}

#[test]
#[ignore = "builds the engine once per toolchain; run by scripts/test.sh"]
fn broken_setups_fail_in_the_build_script_with_a_reason() {
    let broken = broken_compiler().to_string_lossy().into_owned();
    let missing = scratch().join("no-such-c++").to_string_lossy().into_owned();
    let cases = vec![
        fails(
            "a broken compiler",
            vars(&[("CXX", &broken)]),
            &["broken-c++: this compiler is out of order", "(from CXX)"],
        ),
        fails(
            "no compiler",
            vars(&[("CXX", &missing)]),
            &["no C++ compiler found", "no-such-c++", "CXX"],
        ),
        fails(
            "C++14",
            vars(&[("CXXFLAGS", "-std=c++14")]),
            &["does not compile C++17", "__cplusplus = 201402", "CXXFLAGS"],
        ),
        fails(
            "a sanitizer",
            vars(&[("CXXFLAGS", "-fsanitize=address")]),
            &[
                "could not load the proc macro",
                "sanitizer",
                "CXXFLAGS=\"-fsanitize=address\"",
                "HOST_CXXFLAGS",
            ],
        ),
        fails(
            // A flag that breaks the engine's own code (its entry point) but
            // not the compiler's headers: an error in the engine, shown by
            // its first lines.
            "a compile error",
            vars(&[("CXXFLAGS", "-Diofwd_derive=1")]),
            &["the C++ engine did not compile", "error", "iofwd_derive"],
        ),
    ];
    run_all(&cases);
}

/// What the derives expand to for a Windows target, from a proc macro built
/// for this (Unix) host: the Windows derives' impls name the traits of
/// `std::os::windows::io`, and a Unix derive is one error naming its
/// platform, with nothing about paths that do not exist there.
#[test]
#[ignore = "builds the engine for a cross build; run by scripts/test.sh"]
fn the_windows_expansion_names_windows_paths() {
    let dir = user_crate("windows expansion");
    fs::write(
        dir.join("src/lib.rs"),
        "#[derive(io_forward::AsHandle, io_forward::AsRawHandle)]\n\
         pub enum Handle { File(std::fs::File) }\n\
         #[derive(io_forward::AsSocket, io_forward::AsRawSocket)]\n\
         pub enum Socket { Tcp(std::net::TcpStream) }\n\
         #[derive(io_forward::AsFd)]\n\
         pub enum Fd { File(std::fs::File) }\n",
    )
    .unwrap();
    let mut command = cargo_command(
        DEBIAN_CARGO,
        "rustc",
        &dir.join("Cargo.toml"),
        &dir.join("target"),
    );
    let out = command
        .env("RUSTC", DEBIAN_RUSTC)
        .env("RUSTC_BOOTSTRAP", "1")
        .args(["--lib", "--target", "x86_64-pc-windows-gnu", "--"])
        .arg("-Zunpretty=expanded")
        .output()
        .expect("cargo runs");
    let (expanded, said) = (
        String::from_utf8_lossy(&out.stdout),
        String::from_utf8_lossy(&out.stderr),
    );
    for (name, ty) in [
        ("AsHandle", "Handle"),
        ("AsRawHandle", "Handle"),
        ("AsSocket", "Socket"),
        ("AsRawSocket", "Socket"),
    ] {
        let header = format!("impl ::std::os::windows::io::{} for {} {{", name, ty);
        assert!(
            expanded.contains(&header),
            "no `{}` in\n{}",
            header,
            expanded
        );
    }
    assert!(
        !expanded.contains("::std::os::unix::io::AsFd for"),
        "{}",
        expanded
    );
    let errors: Vec<&str> = said.lines().filter(|l| l.starts_with("error")).collect();
    assert_eq!(
        errors.first().copied(),
        Some(
            "error: `AsFd` can be derived only for `cfg(unix)` targets: \
             `::std::os::unix::io::AsFd` does not exist on this one"
        ),
        "{}",
        said
    );
    assert!(
        errors.len() == 2 && errors[1].starts_with("error: could not compile"),
        "{}",
        said
    );
}

/// The engine at one and at two jobs, where the build script puts several
/// sources into one unity translation unit (see `units` in
/// derives/build/engine.rs): the derive crate, and tests/trait-derives,
/// which compiles the text tools beside the core. Each is a real
/// `cargo build -j N` in a target directory of its own, so that a clash of
/// internal names fails here on any machine, not only on one with few cores.
#[test]
#[ignore = "builds the engine four times; run by scripts/test.sh"]
fn the_engine_builds_at_one_and_two_jobs() {
    let workspace = derive_crate().join("..");
    let builds = [
        ("io-forward", 1),
        ("io-forward", 2),
        ("io-forward-trait-derives", 1),
        ("io-forward-trait-derives", 2),
    ];
    let faults = Mutex::new(Vec::new());
    std::thread::scope(|scope| {
        for (package, jobs) in builds {
            let workspace = &workspace;
            let faults = &faults;
            scope.spawn(move || {
                let target_dir = scratch().join(format!("jobs-{}-{}", package, jobs));
                let _ = fs::remove_dir_all(&target_dir);
                let out =
                    cargo_command(cargo(), "build", &workspace.join("Cargo.toml"), &target_dir)
                        .arg("--locked")
                        .arg("-p")
                        .arg(package)
                        .arg("-j")
                        .arg(jobs.to_string())
                        .output()
                        .expect("cargo runs");
                if !out.status.success() {
                    faults.lock().unwrap().push(format!(
                        "{} at -j{}:\n{}",
                        package,
                        jobs,
                        String::from_utf8_lossy(&out.stderr)
                    ));
                }
            });
        }
    });
    let faults = faults.into_inner().unwrap();
    assert!(faults.is_empty(), "\n{}", faults.join("\n\n"));
}

/// A library that rustc could not load is refused by the build script's
/// link check, with the reason: C++ compiled against one C++ library and
/// linked with the other, or instrumented for a sanitizer. The engine itself
/// uses nothing of the C++ library (only the C library), so a mismatch
/// cannot show on it; a small library that does stands in for it, built
/// by the same function as the engine.
#[test]
#[ignore = "needs clang++ and libc++; run by scripts/test.sh"]
fn the_link_check_refuses_what_rustc_could_not_load() {
    let dir = scratch().join("link-check");
    let _ = fs::remove_dir_all(&dir);
    let src = dir.join("src");
    fs::create_dir_all(&src).unwrap();
    fs::write(
        src.join("uses_the_library.cpp"),
        "#include <stdexcept>\n#include <string>\n\
         extern \"C\" int iofwd_digits(int n) {\n\
         std::string s = std::to_string(n);\n\
         if (s.empty()) throw std::runtime_error(\"no digits\");\n\
         return static_cast<int>(s.size());\n}\n",
    )
    .unwrap();
    let host = host();
    // (the variables, and the line the build must print or the phrases its
    // message must hold)
    type Expected = Result<&'static str, &'static [&'static str]>;
    let table: &[(Env, Expected)] = &[
        (&[("CXX", "g++")], Ok("cargo:rustc-link-lib=stdc++")),
        (
            &[("CXX", "clang++"), ("CXXFLAGS", "-stdlib=libc++")],
            Ok("cargo:rustc-link-lib=c++"),
        ),
        (
            &[
                ("CXX", "clang++"),
                ("CXXFLAGS", "-stdlib=libc++"),
                ("CXXSTDLIB", "stdc++"),
            ],
            Err(&[
                "`stdc++` (from CXXSTDLIB)",
                "not the one the compiler",
                "Set CXXSTDLIB",
            ]),
        ),
        (
            &[("CXX", "clang++"), ("CXXSTDLIB", "c++")],
            Err(&[
                "`c++` (from CXXSTDLIB)",
                "not the one the compiler",
                "Set CXXSTDLIB",
            ]),
        ),
        (
            &[("CXX", "g++"), ("CXXFLAGS", "-fsanitize=address")],
            Err(&[
                "sanitizer",
                "CXXFLAGS=\"-fsanitize=address\"",
                "HOST_CXXFLAGS",
            ]),
        ),
        (
            &[("CXX", "g++"), ("CXXSTDLIB", "iofwd-no-such-library")],
            Err(&[
                "`iofwd-no-such-library` (from CXXSTDLIB)",
                "is not installed",
            ]),
        ),
        (
            // A linker that fails for its own reasons leaves the verdict to
            // rustc's link, which names the linker.
            &[
                ("CXX", "g++"),
                ("CXXFLAGS", "-fsanitize=address"),
                ("RUSTC_LINKER", "false"),
            ],
            Ok("cargo:rustc-link-lib=stdc++"),
        ),
    ];
    let mut faults = Vec::new();
    for (i, (vars, expect)) in table.iter().enumerate() {
        let out_dir = dir.join(format!("out-{}", i));
        fs::create_dir_all(&out_dir).unwrap();
        let mut env = vec![
            ("TARGET", host.clone()),
            ("HOST", host.clone()),
            ("OUT_DIR", out_dir.to_string_lossy().into_owned()),
        ];
        for (name, value) in vars.iter() {
            env.push((name, value.to_string()));
        }
        let lookup = |name: &str| env.iter().find(|(n, _)| *n == name).map(|(_, v)| v.clone());
        let lib = engine_build::Library {
            name: "check",
            sources: std::slice::from_ref(&src),
            include_dirs: &[],
            skip: &[],
            defines: &[],
            derives: 0,
        };
        let result = engine_build::run(&lib, &lookup);
        let case = format!("{:?}", vars);
        match (result, expect) {
            (Ok(lines), Ok(line)) => {
                if !lines.iter().any(|l| l == line) {
                    faults.push(format!("{}: no `{}` in {:?}", case, line, lines));
                }
            }
            (Err(message), Err(phrases)) => {
                for phrase in phrases.iter() {
                    if !message.contains(phrase) {
                        faults.push(format!("{}: no `{}` in\n{}", case, phrase, message));
                    }
                }
            }
            (Ok(lines), Err(_)) => faults.push(format!("{}: linked: {:?}", case, lines)),
            (Err(message), Ok(_)) => faults.push(format!("{}: failed:\n{}", case, message)),
        }
    }
    assert!(faults.is_empty(), "\n{}", faults.join("\n\n"));
}

/// The probe through the compilers of this machine, as the build runs it:
/// the answers must be what these compilers are.
#[test]
#[ignore = "needs g++, clang++ and libc++; run by scripts/test.sh"]
fn the_probe_tells_this_machines_compilers_apart() {
    let dir = scratch().join("probe");
    fs::create_dir_all(&dir).unwrap();
    let file = dir.join("iofwd-probe.cpp");
    fs::write(&file, engine_build::PROBE).unwrap();
    let host = host();
    let table: &[(Env, engine_build::Family, &str)] = &[
        (&[("CXX", "g++")], engine_build::Family::Gcc, "stdc++"),
        (&[("CXX", "clang++")], engine_build::Family::Clang, "stdc++"),
        (
            &[("CXX", "clang++"), ("CXXFLAGS", "-stdlib=libc++")],
            engine_build::Family::Clang,
            "c++",
        ),
    ];
    for (env, family, stdlib) in table {
        let lookup = |name: &str| {
            env.iter()
                .find(|(n, _)| *n == name)
                .map(|(_, v)| v.to_string())
        };
        let chain = engine_build::select(&host, &lookup);
        let command = chain.probe_command(&file);
        let out = Command::new(&command[0])
            .args(&command[1..])
            .output()
            .unwrap_or_else(|e| panic!("{:?}: {}", command, e));
        assert!(
            out.status.success(),
            "{:?}: {}",
            command,
            String::from_utf8_lossy(&out.stderr)
        );
        let probe = engine_build::read_probe(&String::from_utf8_lossy(&out.stdout), chain.syntax);
        assert_eq!(probe.family, *family, "{:?}", env);
        assert_eq!(probe.stdlib, Some(*stdlib), "{:?}", env);
        assert!(probe.cplusplus >= 201703, "{:?}: {}", env, probe.cplusplus);
        assert!(!probe.version.is_empty(), "{:?}", env);
    }
}

/// The MSVC-style command lines, compiled by clang-cl for an MSVC target.
/// There are no MSVC headers here, so the compiler is pointed at this
/// machine's libstdc++ and C headers with `/imsvc`, with Clang's
/// GNU-compatible version at the one glibc's headers take without new GCC
/// attributes: not a library that could be linked, but every source of the
/// engine compiled through the same flags as on Windows, as COFF objects,
/// and archived by llvm-lib as lib.exe would.
#[test]
#[ignore = "compiles the whole engine with clang-cl; run by scripts/test.sh"]
fn msvc_command_lines_compile_the_engine_with_clang_cl() {
    let out_dir = scratch().join("clang-cl");
    let _ = fs::remove_dir_all(&out_dir);
    fs::create_dir_all(&out_dir).unwrap();
    let mut flags = String::new();
    for dir in libstdcxx_headers() {
        flags.push_str(&format!("/imsvc {} ", dir.display()));
    }
    flags.push_str("-fgnuc-version=4.2.1");
    let target = "x86_64-pc-windows-msvc";
    let env: Vec<(String, String)> = vec![
        ("TARGET".into(), target.into()),
        ("HOST".into(), target.into()),
        ("OUT_DIR".into(), out_dir.to_string_lossy().into_owned()),
        ("OPT_LEVEL".into(), "0".into()),
        ("CXX".into(), "clang++ --driver-mode=cl".into()),
        ("CXXFLAGS".into(), flags),
        ("AR".into(), llvm_lib().to_string_lossy().into_owned()),
    ];
    let lookup = |name: &str| env.iter().find(|(n, _)| n == name).map(|(_, v)| v.clone());

    // The probe: clang-cl, in C++17.
    let chain = engine_build::select(target, &lookup);
    assert_eq!(chain.syntax, engine_build::Syntax::Msvc);
    let probe_file = out_dir.join("probe.cpp");
    fs::write(&probe_file, engine_build::PROBE).unwrap();
    let command = chain.probe_command(&probe_file);
    let out = Command::new(&command[0])
        .args(&command[1..])
        .output()
        .unwrap();
    assert!(
        out.status.success(),
        "{}",
        String::from_utf8_lossy(&out.stderr)
    );
    let probe = engine_build::read_probe(&String::from_utf8_lossy(&out.stdout), chain.syntax);
    assert_eq!(probe.family, engine_build::Family::ClangCl);
    assert!(probe.cplusplus >= 201703, "_MSVC_LANG {}", probe.cplusplus);

    // The whole build, as the build script runs it for Windows.
    // The derive crate's library, as derives/build.rs gives it.
    let dirs = [
        derive_crate().join("engine/core"),
        derive_crate().join("engine/include"),
    ];
    let def = fs::read_to_string(dirs[1].join("io_forward/derives.def")).unwrap();
    let built = families::built(&def, &|_| true);
    let lib = engine_build::Library {
        name: "iofwd_engine",
        sources: &dirs[..1],
        include_dirs: &dirs,
        skip: &[],
        defines: &built.defines,
        derives: built.derives,
    };
    let lines = engine_build::run(&lib, &lookup).unwrap_or_else(|e| panic!("{}", e));
    assert!(
        lines.contains(&"cargo:rustc-link-lib=static=iofwd_engine".to_string()),
        "{:?}",
        lines
    );
    // The C++ library is the one whose headers it was given.
    assert!(
        lines.contains(&"cargo:rustc-link-lib=stdc++".to_string()),
        "{:?}",
        lines
    );
    let archive = fs::read(out_dir.join("iofwd_engine.lib")).expect("the archive");
    assert!(archive.starts_with(b"!<arch>\n"), "not an archive");
    let mut objects = 0;
    let mut pending = vec![out_dir.join("iofwd_engine-obj")];
    while let Some(dir) = pending.pop() {
        for entry in fs::read_dir(&dir).unwrap().flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().map_or(false, |e| e == "obj") {
                // IMAGE_FILE_MACHINE_AMD64, the first field of a COFF header.
                let bytes = fs::read(&path).unwrap();
                assert_eq!(
                    &bytes[..2],
                    [0x64, 0x86],
                    "{} is not x86-64 COFF",
                    path.display()
                );
                objects += 1;
            }
        }
    }
    assert!(objects > 0, "no objects");
}

/// libstdc++'s headers (the generic and the machine's own directory) and
/// the C headers, newest GCC first.
fn libstdcxx_headers() -> Vec<PathBuf> {
    let machine = Command::new("gcc")
        .arg("-print-multiarch")
        .output()
        .map(|o| String::from_utf8_lossy(&o.stdout).trim().to_string())
        .unwrap_or_default();
    let mut versions: Vec<u32> = fs::read_dir("/usr/include/c++")
        .expect("libstdc++'s headers in /usr/include/c++")
        .flatten()
        .filter_map(|e| e.file_name().to_string_lossy().parse().ok())
        .collect();
    versions.sort();
    let version = versions.pop().expect("a libstdc++ version");
    let machine_dir = Path::new("/usr/include").join(&machine);
    vec![
        PathBuf::from(format!("/usr/include/c++/{}", version)),
        machine_dir.join(format!("c++/{}", version)),
        machine_dir,
        PathBuf::from("/usr/include"),
    ]
}

/// llvm-lib: on PATH, or in Debian's LLVM directories.
fn llvm_lib() -> PathBuf {
    if Command::new("llvm-lib").arg("/?").output().is_ok() {
        return PathBuf::from("llvm-lib");
    }
    let mut found: Vec<PathBuf> = fs::read_dir("/usr/lib")
        .into_iter()
        .flatten()
        .flatten()
        .map(|e| e.path().join("bin/llvm-lib"))
        .filter(|p| p.is_file())
        .collect();
    found.sort();
    found
        .pop()
        .expect("llvm-lib, on PATH or in /usr/lib/llvm-*/bin")
}

/// Copies `from` into `to`, following symlinks (the crate's `engine` is one).
fn copy_tree(from: &Path, to: &Path) {
    fs::create_dir_all(to).unwrap();
    for entry in fs::read_dir(from).unwrap().flatten() {
        let path = entry.path();
        let target = to.join(entry.file_name());
        if path.is_dir() {
            copy_tree(&path, &target);
        } else {
            fs::copy(&path, &target).unwrap();
        }
    }
}

/// A copy of the derive crate, as its package holds it, at another version.
fn derive_crate_at(dir: &Path, version: &str) {
    let _ = fs::remove_dir_all(dir);
    let root = derive_crate();
    for part in ["build", "src", "engine/core", "engine/include"] {
        copy_tree(&root.join(part), &dir.join(part));
    }
    fs::copy(root.join("build.rs"), dir.join("build.rs")).unwrap();
    let manifest = fs::read_to_string(root.join("Cargo.toml")).unwrap();
    let line = manifest
        .lines()
        .find(|l| l.starts_with("version = "))
        .expect("a version line");
    let manifest = manifest.replacen(line, &format!("version = \"{}\"", version), 1);
    // The copy has no README beside it, which a build does not need.
    let manifest = manifest.replacen("readme = \"../README.md\"\n", "", 1);
    fs::write(dir.join("Cargo.toml"), manifest).unwrap();
}

const TWO_VERSIONS_MAIN: &str = r#"use std::io::{Cursor, Read, Write};

#[derive(old::Read, old::Write)]
enum Old {
    Memory(Cursor<Vec<u8>>),
}

#[derive(new::Read, new::Write)]
enum New {
    Memory(Cursor<Vec<u8>>),
}

fn main() {
    let mut old = Old::Memory(Cursor::new(Vec::new()));
    old.write_all(b"from 0.1").unwrap();
    let mut new = New::Memory(Cursor::new(b"from 0.2".to_vec()));
    let mut text = String::new();
    new.read_to_string(&mut text).unwrap();
    let Old::Memory(written) = old;
    let mut back = String::new();
    Old::Memory(Cursor::new(written.into_inner())).read_to_string(&mut back).unwrap();
    println!("{} and {}", back, text);
}
"#;

/// Two major versions of the crate in one dependency graph, as a large
/// project gets them through two of its dependencies: each proc macro is a
/// library of its own, and nothing in either may claim to be the only copy
/// (a `links` key would make cargo refuse the graph).
#[test]
#[ignore = "builds the engine twice; run by scripts/test.sh"]
fn two_versions_in_one_graph_build_and_run() {
    let dir = scratch().join("two-versions");
    let _ = fs::remove_dir_all(&dir);
    derive_crate_at(&dir.join("io-forward-0.1"), "0.1.0");
    derive_crate_at(&dir.join("io-forward-0.2"), "0.2.0");
    let program = dir.join("program");
    fs::create_dir_all(program.join("src")).unwrap();
    fs::write(
        program.join("Cargo.toml"),
        "[package]\nname = \"iofwd-two-versions\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n\
         [dependencies]\n\
         old = { package = \"io-forward\", version = \"0.1\", path = \"../io-forward-0.1\" }\n\
         new = { package = \"io-forward\", version = \"0.2\", path = \"../io-forward-0.2\" }\n\n\
         [workspace]\n",
    )
    .unwrap();
    fs::write(program.join("src/main.rs"), TWO_VERSIONS_MAIN).unwrap();
    let out = cargo_command(
        cargo(),
        "run",
        &program.join("Cargo.toml"),
        &program.join("target"),
    )
    .output()
    .expect("cargo runs");
    let said = String::from_utf8_lossy(&out.stderr);
    assert!(out.status.success(), "{}", said);
    assert_eq!(
        String::from_utf8_lossy(&out.stdout),
        "from 0.1 and from 0.2\n"
    );
    // Both versions were compiled, each into a proc macro of its own.
    for version in ["v0.1.0", "v0.2.0"] {
        assert!(
            said.contains(&format!("Compiling io-forward {}", version)),
            "{}",
            said
        );
    }
}
