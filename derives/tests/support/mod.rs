//! The machinery behind the UI tests: build the io-forward proc macro once
//! with the toolchain that runs the tests, compile fixture files against it
//! with the real rustc, and compare what rustc printed with a committed
//! snapshot. Cargo is called with its own target directory so that it never
//! waits on the lock that the outer `cargo test` holds.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

#![allow(dead_code)]

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;

pub mod snapshot;
pub use snapshot::{blessing, diff, rustc_minor, BLESS_VAR};
// Not every test binary runs fixtures side by side.
#[allow(unused_imports)]
pub use snapshot::par_map;

/// The snapshots of `dir` (relative to this crate) left without a fixture.
pub fn orphan_snapshots(dir: &str) -> Vec<String> {
    snapshot::orphan_snapshots(&crate_dir(), dir)
}
use snapshot::{compile_fixture, rustc_for_library_in};
pub use snapshot::{Compiled, Expect};

/// The crate's directory; rustc runs there so that diagnostics name fixtures
/// as `tests/ui/...`, the same on every machine.
pub fn crate_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

/// Scratch space that cargo reserves for integration tests.
pub fn scratch_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("io-forward-ui")
}

fn cargo() -> OsString {
    env::var_os("CARGO").unwrap_or_else(|| "cargo".into())
}

// Several tests of one binary share one build; `Mutex::new` is const since
// Rust 1.63, which `OnceLock` is not available on.
static ARTIFACT: Mutex<Option<Result<PathBuf, String>>> = Mutex::new(None);

/// Path of the built proc-macro library, building it on first use.
pub fn proc_macro_artifact() -> PathBuf {
    let mut slot = ARTIFACT.lock().unwrap_or_else(|e| e.into_inner());
    if slot.is_none() {
        *slot = Some(build_proc_macro());
    }
    match slot.as_ref().unwrap() {
        Ok(path) => path.clone(),
        Err(message) => panic!("{}", message),
    }
}

/// The crate's features that this test binary was built with, for the
/// macro's own build: the tests expect what those features give. Other
/// crates that share this file (tests/trait-derives) have none of these
/// features, which rustc would otherwise call unexpected there (a lint
/// that Rust 1.63 does not know).
#[allow(unknown_lints, unexpected_cfgs)]
pub fn features() -> String {
    let mut on = Vec::new();
    if cfg!(feature = "tokio") {
        on.push("tokio");
    }
    if cfg!(feature = "futures-io") {
        on.push("futures-io");
    }
    if cfg!(feature = "forward") {
        on.push("forward");
    }
    on.join(",")
}

fn build_proc_macro() -> Result<PathBuf, String> {
    let output = Command::new(cargo())
        .arg("build")
        .arg("--lib")
        .arg("--offline")
        .arg("--features")
        .arg(features())
        .arg("--message-format=json")
        .arg("--manifest-path")
        .arg(crate_dir().join("Cargo.toml"))
        .arg("--target-dir")
        .arg(scratch_dir().join("target"))
        .output()
        .map_err(|e| format!("cannot run cargo: {}", e))?;
    let stdout = String::from_utf8_lossy(&output.stdout);
    let mut artifact = None;
    let mut rendered = String::new();
    for line in stdout.lines() {
        if line.contains(r#""reason":"compiler-message""#) {
            if let Some(text) = json_string_field(line, "rendered") {
                rendered.push_str(&text);
            }
        }
        if line.contains(r#""reason":"compiler-artifact""#) && line.contains(r#""proc-macro""#) {
            artifact = json_string_array_field(line, "filenames")
                .into_iter()
                .flatten()
                .next();
        }
    }
    match artifact {
        Some(path) if output.status.success() => Ok(PathBuf::from(path)),
        _ => Err(format!(
            "building the io-forward proc macro failed ({})\n{}{}",
            output.status,
            rendered,
            String::from_utf8_lossy(&output.stderr)
        )),
    }
}

/// The value of `"key":"…"` in one line of cargo's JSON, unescaped.
pub fn json_string_field(line: &str, key: &str) -> Option<String> {
    let start = line.find(&format!("\"{}\":\"", key))? + key.len() + 4;
    parse_json_string(&line[start..]).map(|(s, _)| s)
}

/// The strings of `"key":["…","…"]` in one line of cargo's JSON.
fn json_string_array_field(line: &str, key: &str) -> Option<Vec<String>> {
    let mut rest = &line[line.find(&format!("\"{}\":[", key))? + key.len() + 4..];
    let mut items = Vec::new();
    loop {
        rest = rest.trim_start_matches(',');
        if rest.starts_with(']') {
            return Some(items);
        }
        let (item, used) = parse_json_string(rest.strip_prefix('"')?)?;
        items.push(item);
        rest = &rest[1 + used..];
    }
}

/// Parses the body of a JSON string (after its opening quote); returns the
/// text and the number of bytes used, closing quote included.
fn parse_json_string(text: &str) -> Option<(String, usize)> {
    let mut out = String::new();
    let mut chars = text.char_indices();
    let mut pending_high: Option<u32> = None;
    while let Some((i, c)) = chars.next() {
        match c {
            '"' => return Some((out, i + 1)),
            '\\' => {
                let (_, e) = chars.next()?;
                let simple = match e {
                    'n' => Some('\n'),
                    't' => Some('\t'),
                    'r' => Some('\r'),
                    'b' => Some('\u{8}'),
                    'f' => Some('\u{c}'),
                    '"' | '\\' | '/' => Some(e),
                    'u' => None,
                    _ => return None,
                };
                if let Some(s) = simple {
                    out.push(s);
                    continue;
                }
                let mut code = 0;
                for _ in 0..4 {
                    code = code * 16 + chars.next()?.1.to_digit(16)?;
                }
                // Characters outside the basic plane come as surrogate pairs.
                match (pending_high.take(), code) {
                    (None, 0xD800..=0xDBFF) => pending_high = Some(code),
                    (Some(high), 0xDC00..=0xDFFF) => out.push(char::from_u32(
                        0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00),
                    )?),
                    (_, code) => out.push(char::from_u32(code).unwrap_or('\u{FFFD}')),
                }
            }
            _ => out.push(c),
        }
    }
    None
}

/// rustc in the crate directory, set to compile a 2021 library crate
/// against the proc macro and to print without colour; the caller adds the
/// file and what else it needs.
pub fn rustc_with_proc_macro() -> Command {
    rustc_with_proc_macro_in("2021")
}

/// The same in another edition.
pub fn rustc_with_proc_macro_in(edition: &str) -> Command {
    let mut cmd = rustc_for_library_in(&crate_dir(), edition);
    cmd.arg("--extern").arg(format!(
        "{}={}",
        extern_name(),
        proc_macro_artifact().display()
    ));
    cmd
}

/// Compiles one file as a library crate against the proc macro. `file` is
/// given relative to the crate directory where possible so that it prints
/// without any machine-specific prefix.
pub fn compile(file: &Path, expect: Expect) -> Compiled {
    let out_root = scratch_dir().join("out").join(if expect == Expect::Pass {
        "pass"
    } else {
        "fail"
    });
    compile_fixture(rustc_with_proc_macro(), file, &out_root, expect)
}

/// rustc's output made comparable across machines and runs.
pub fn normalize(stderr: &str) -> String {
    snapshot::normalize(stderr, &crate_dir())
}

/// The `.rs` files of a fixture directory (relative to the crate), sorted.
pub fn fixtures(dir: &str) -> Vec<PathBuf> {
    snapshot::fixtures(&crate_dir(), dir)
}

/// A fixture that starts with `// min-rustc: 1.N` uses a language feature
/// that older compilers reject with errors of their own.
fn needs_newer_rustc(file: &Path) -> bool {
    let source = fs::read_to_string(crate_dir().join(file)).unwrap_or_default();
    let needed = snapshot::fixture_header(&source, "// min-rustc: 1.")
        .and_then(|minor| minor.parse::<u32>().ok());
    needed.map_or(false, |needed| rustc_minor() < needed)
}

/// The name under which fixtures see the proc macro: that of the crate whose
/// tests include this module (`io_forward`, or a test-only front end's).
pub fn extern_name() -> String {
    env!("CARGO_PKG_NAME").replace('-', "_")
}

/// Whether the derive takes nesting as deep as rustc does: `write(depth,
/// derive)` writes a fixture nested `depth` deep, with the derive or without
/// it; the deepest of 3,000, 1,500 and 750 that rustc compiles without the
/// derive must compile with it too. A report of what went wrong, or `None`.
pub fn check_deepest_nesting(name: &str, write: &dyn Fn(usize, bool) -> PathBuf) -> Option<String> {
    let depth = [3000, 1500, 750]
        .iter()
        .copied()
        .find(|&depth| check(&write(depth, false), Expect::Pass).is_none());
    match depth {
        Some(depth) => check(&write(depth, true), Expect::Pass),
        None => Some(format!(
            "{}: rustc rejects even the shallowest nesting without the derive",
            name
        )),
    }
}

/// Compiles one fixture and judges the result. Returns a report of what went
/// wrong, or `None` when the fixture behaved.
pub fn check(file: &Path, expect: Expect) -> Option<String> {
    if needs_newer_rustc(file) {
        eprintln!("{}: skipped, needs a newer rustc", file.display());
        return None;
    }
    let compiled = compile(file, expect);
    if !compiled.stdout.is_empty() {
        return Some(format!(
            "{}: the proc macro printed to standard output:\n{}",
            file.display(),
            shorten(&compiled.stdout)
        ));
    }
    let actual = normalize(&compiled.stderr);
    match expect {
        Expect::Pass => {
            if compiled.success && actual.is_empty() {
                None
            } else {
                Some(format!(
                    "{}: expected to compile cleanly, but rustc {}:\n{}",
                    file.display(),
                    if compiled.success { "warned" } else { "failed" },
                    shorten(&compiled.stderr)
                ))
            }
        }
        Expect::Fail => {
            let snapshot = file.with_extension("stderr");
            if compiled.success {
                return Some(format!(
                    "{}: expected rustc to reject it, but it compiled\n{}",
                    file.display(),
                    shorten(&compiled.stderr)
                ));
            }
            if blessing(file) {
                let old = fs::read_to_string(crate_dir().join(&snapshot)).unwrap_or_default();
                if old != actual {
                    // Shown with --nocapture: what to read before committing.
                    eprintln!("rewrote {}:\n{}", snapshot.display(), diff(&old, &actual));
                    fs::write(crate_dir().join(&snapshot), &actual).unwrap();
                }
                return None;
            }
            match fs::read_to_string(crate_dir().join(&snapshot)) {
                Ok(expected) if expected == actual => None,
                Ok(expected) => Some(format!(
                    "{}: diagnostics differ from {} (- expected, + actual; {}=1 rewrites it)\n{}",
                    file.display(),
                    snapshot.display(),
                    BLESS_VAR,
                    diff(&expected, &actual)
                )),
                Err(_) => Some(format!(
                    "{}: no snapshot {} ({}=1 writes it); rustc said:\n{}",
                    file.display(),
                    snapshot.display(),
                    BLESS_VAR,
                    actual
                )),
            }
        }
    }
}

/// Long outputs (a type nested thousands deep) would bury the report.
fn shorten(text: &str) -> String {
    const LIMIT: usize = 4000;
    if text.len() <= LIMIT {
        return text.to_string();
    }
    let mut end = LIMIT;
    while !text.is_char_boundary(end) {
        end -= 1;
    }
    format!("{}\n… ({} more bytes)", &text[..end], text.len() - end)
}

/// Panics with every report, so one run shows all failing fixtures.
pub fn assert_all_ok(reports: Vec<Option<String>>) {
    let failures: Vec<String> = reports.into_iter().flatten().collect();
    if !failures.is_empty() {
        panic!("\n{}", failures.join("\n"));
    }
}
