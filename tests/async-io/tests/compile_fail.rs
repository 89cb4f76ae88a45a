//! UI tests of the async derives with the real rustc and the real tokio and
//! futures crates: every fixture under `tests/ui/fail` must be rejected
//! with exactly the diagnostics of its snapshot (message and underlined
//! region), every fixture under `tests/ui/pass` must compile with
//! `-D warnings` and print nothing.
//!
//! Fixtures are compiled against the very crates this test binary was
//! linked with, found beside it in the target directory: no second cargo
//! build, so the offline directory source needs no repeating here. A
//! fixture sees `io_forward`, `tokio`, `futures_io` and `futures`; one whose
//! first lines hold `// externs: NAME=CRATE ...` sees those instead (a
//! crate under another name, for the crate-path attribute).
//!
//! Every fixture under `tests/ui/pass` also compiles cleanly in the other
//! editions the running rustc has, from the one its first lines name with
//! `// since edition: YEAR (why)` (2015 by default).
//!
//! Fixtures under `tests/ui/nightly` need a nightly compiler's features
//! (`negative_impls`); they are checked, like those under `tests/ui/fail`,
//! only when the running rustc is a nightly one, and skipped otherwise:
//! `cargo +nightly test --test compile_fail nightly`.
//!
//! Snapshots: `NAME.stderr` is what the current compiler prints. Rust 1.63
//! words some notes differently; where it does, its output is kept in
//! `NAME.rustc-1.63.stderr`, used on that compiler only.
//!
//! `IOFWD_BLESS=1 cargo test --test compile_fail` (with the usual
//! `--config debian-sources.toml`) rewrites the snapshots of the running
//! compiler; `IOFWD_BLESS=name` only those of fixtures whose file name
//! holds `name`. Read every rewritten one before committing it.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

// Derives of both families: the build with both features runs it.
#![cfg(all(feature = "tokio-derives", feature = "futures-derives"))]

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

#[path = "../../../derives/tests/support/snapshot.rs"]
mod snapshot;
use snapshot::{
    blessing, compile_fixture, diff, orphan_snapshots, rustc, rustc_for_library_in, rustc_minor,
    Compiled, Expect, BLESS_VAR,
};

/// The oldest compiler the crate supports, which keeps snapshots of its own
/// where it words a diagnostic differently.
const OLDEST_MINOR: u32 = 63;

fn crate_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

fn scratch_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("async-ui")
}

/// The directory cargo linked this test binary from: `target/debug/deps`.
fn deps_dir() -> PathBuf {
    env::current_exe().unwrap().parent().unwrap().to_path_buf()
}

/// The compiled crate `name` in the deps directory. Cargo names them
/// `lib<name>-<hash>.rlib` (`.so` for the proc macro); a target directory
/// that has seen other feature sets may hold several, of which the one
/// just built is the newest.
fn artifact(name: &str) -> PathBuf {
    let prefix = format!("lib{}-", name);
    let mut found: Vec<(std::time::SystemTime, PathBuf)> = fs::read_dir(deps_dir())
        .unwrap()
        .filter_map(|entry| {
            let path = entry.ok()?.path();
            let file = path.file_name()?.to_str()?.to_owned();
            let kind = path.extension()?.to_str()?;
            let wanted =
                file.starts_with(&prefix) && (kind == "rlib" || kind == env::consts::DLL_EXTENSION);
            if !wanted {
                return None;
            }
            Some((path.metadata().ok()?.modified().ok()?, path))
        })
        .collect();
    found.sort();
    match found.pop() {
        Some((_, path)) => path,
        None => panic!("no compiled {} in {}", name, deps_dir().display()),
    }
}

/// The `--extern` arguments a fixture gets: `alias=crate` pairs.
fn externs(source: &str) -> Vec<(String, String)> {
    let listed = source
        .lines()
        .take_while(|line| line.starts_with("//"))
        .find_map(|line| line.strip_prefix("// externs:"));
    let names = listed.unwrap_or("io_forward tokio futures_io futures");
    names
        .split_whitespace()
        .map(|item| match item.split_once('=') {
            Some((alias, krate)) => (alias.to_owned(), krate.to_owned()),
            None => (item.to_owned(), item.to_owned()),
        })
        .collect()
}

/// Compiles `file` in the 2021 edition, as the snapshots are taken.
fn compile(file: &Path, expect: Expect) -> Compiled {
    compile_in(file, expect, "2021")
}

fn compile_in(file: &Path, expect: Expect, edition: &str) -> Compiled {
    let source = fs::read_to_string(crate_dir().join(file)).unwrap();
    let mut cmd = rustc_for_library_in(&crate_dir(), edition);
    cmd.arg("-L")
        .arg(format!("dependency={}", deps_dir().display()));
    for (alias, krate) in externs(&source) {
        cmd.arg("--extern")
            .arg(format!("{}={}", alias, artifact(&krate).display()));
    }
    compile_fixture(cmd, file, &scratch_dir().join(edition), expect)
}

fn normalize(stderr: &str) -> String {
    snapshot::normalize(stderr, &crate_dir())
}

/// The snapshots of a fixture: the current compiler's, and the oldest
/// one's where that differs.
fn snapshots(file: &Path) -> (PathBuf, PathBuf) {
    let current = file.with_extension("stderr");
    let oldest = file.with_extension(format!("rustc-1.{}.stderr", OLDEST_MINOR));
    (current, oldest)
}

/// Compiles one fixture and judges it: `None` when it behaved, else what
/// went wrong.
fn check(file: &Path, expect: Expect) -> Option<String> {
    let compiled = compile(file, expect);
    if !compiled.stdout.is_empty() {
        return Some(format!(
            "{}: the proc macro printed to standard output:\n{}",
            file.display(),
            compiled.stdout
        ));
    }
    let actual = normalize(&compiled.stderr);
    if expect == Expect::Pass {
        if compiled.success && actual.is_empty() {
            return None;
        }
        return Some(format!(
            "{}: expected to compile cleanly, but rustc {}:\n{}",
            file.display(),
            if compiled.success { "warned" } else { "failed" },
            compiled.stderr
        ));
    }
    if compiled.success {
        return Some(format!(
            "{}: expected rustc to reject it, but it compiled\n{}",
            file.display(),
            compiled.stderr
        ));
    }
    let (current, oldest) = snapshots(file);
    let on_oldest = rustc_minor() == OLDEST_MINOR;
    let read = |p: &Path| fs::read_to_string(crate_dir().join(p)).ok();
    if blessing(file) {
        let (target, old) = if on_oldest && read(&current).as_deref() != Some(actual.as_str()) {
            let old = read(&oldest);
            (oldest, old)
        } else {
            if on_oldest {
                // The oldest compiler agrees with the current one now.
                let _ = fs::remove_file(crate_dir().join(&oldest));
                return None;
            }
            let old = read(&current);
            (current, old)
        };
        let old = old.unwrap_or_default();
        if old != actual {
            eprintln!("rewrote {}:\n{}", target.display(), diff(&old, &actual));
            fs::write(crate_dir().join(&target), &actual).unwrap();
        }
        return None;
    }
    let snapshot = if on_oldest && crate_dir().join(&oldest).is_file() {
        oldest
    } else {
        current
    };
    match read(&snapshot) {
        Some(expected) if expected == actual => None,
        Some(expected) => Some(format!(
            "{}: diagnostics differ from {} (- expected, + actual; {}=1 rewrites it)\n{}",
            file.display(),
            snapshot.display(),
            BLESS_VAR,
            diff(&expected, &actual)
        )),
        None => Some(format!(
            "{}: no snapshot {} ({}=1 writes it); rustc said:\n{}",
            file.display(),
            snapshot.display(),
            BLESS_VAR,
            actual
        )),
    }
}

fn fixtures(dir: &str) -> Vec<PathBuf> {
    snapshot::fixtures(&crate_dir(), dir)
}

/// Each fixture is one rustc process: run them a few at a time.
fn check_all(files: &[PathBuf], expect: Expect) -> Vec<String> {
    snapshot::par_map(files, |file| check(file, expect))
        .into_iter()
        .flatten()
        .collect()
}

/// The fixtures of `dir` that rustc must reject, checked against their
/// snapshots, and the snapshots that have no fixture left.
fn check_rejected(dir: &str) -> Vec<String> {
    let mut reports = check_all(&fixtures(dir), Expect::Fail);
    reports.extend(orphan_snapshots(&crate_dir(), dir));
    reports
}

#[test]
fn rejected_enums_match_their_snapshots() {
    let reports = check_rejected("tests/ui/fail");
    assert!(reports.is_empty(), "\n{}", reports.join("\n"));
}

/// Whether the running rustc is a nightly one, which accepts `#![feature]`.
fn on_nightly() -> bool {
    let output = std::process::Command::new(rustc())
        .arg("-V")
        .output()
        .expect("rustc -V");
    String::from_utf8_lossy(&output.stdout).contains("nightly")
}

#[test]
fn rejected_enums_on_nightly_match_their_snapshots() {
    if !on_nightly() {
        eprintln!("not a nightly rustc: tests/ui/nightly skipped");
        return;
    }
    let reports = check_rejected("tests/ui/nightly");
    assert!(reports.is_empty(), "\n{}", reports.join("\n"));
}

#[test]
fn accepted_enums_compile_cleanly() {
    let reports = check_all(&fixtures("tests/ui/pass"), Expect::Pass);
    assert!(reports.is_empty(), "\n{}", reports.join("\n"));
}

/// The edition a fixture's first lines say it needs at least: the year
/// after `// since edition:`, which a reason may follow.
fn since_edition(file: &Path) -> String {
    let source = fs::read_to_string(crate_dir().join(file)).unwrap();
    let named = snapshot::fixture_header(&source, "// since edition:")
        .and_then(|rest| rest.split_whitespace().next());
    named.unwrap_or("2015").to_owned()
}

#[test]
fn accepted_enums_compile_cleanly_in_every_edition() {
    let minor = rustc_minor();
    let mut cases = Vec::new();
    for file in fixtures("tests/ui/pass") {
        let since = since_edition(&file);
        // 2021, the fixtures' own edition, is the test above.
        for &(edition, first_minor) in &snapshot::EDITIONS {
            if edition != "2021" && minor >= first_minor && edition >= since.as_str() {
                cases.push((file.clone(), edition));
            }
        }
    }
    let reports: Vec<String> = snapshot::par_map(&cases, |(file, edition)| {
        let compiled = compile_in(file, Expect::Pass, edition);
        let clean = compiled.success
            && compiled.stdout.is_empty()
            && normalize(&compiled.stderr).is_empty();
        (!clean).then(|| {
            format!(
                "{} in edition {}: expected to compile cleanly:\n{}{}",
                file.display(),
                edition,
                compiled.stdout,
                compiled.stderr
            )
        })
    })
    .into_iter()
    .flatten()
    .collect();
    assert!(reports.is_empty(), "\n{}", reports.join("\n"));
}
