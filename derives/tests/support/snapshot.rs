//! Running rustc and comparing its output with committed snapshots: what both UI drivers
//! share, the derive crate's (`derives/tests/support`) and the async tests'
//! (`tests/async-io/tests/compile_fail.rs`, which includes this file by
//! `#[path]`). Plain std, nothing newer than Rust 1.63.

#![allow(dead_code)]

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

/// The rustc of the running toolchain: `RUSTC` if set, else the one beside
/// `CARGO` (rustup and Debian both install them side by side), else `rustc`.
pub fn rustc() -> PathBuf {
    if let Some(rustc) = env::var_os("RUSTC") {
        return PathBuf::from(rustc);
    }
    if let Some(cargo) = env::var_os("CARGO") {
        let beside = Path::new(&cargo).with_file_name(format!("rustc{}", env::consts::EXE_SUFFIX));
        if beside.is_file() {
            return beside;
        }
    }
    PathBuf::from("rustc")
}

/// How a fixture is compiled and what it must produce.
#[derive(Clone, Copy, PartialEq, Eq, Debug)]
pub enum Expect {
    /// rustc must reject the file; its diagnostics are compared with the
    /// `.stderr` file beside it.
    Fail,
    /// rustc must accept the file with `-D warnings` and print nothing.
    Pass,
}

pub struct Compiled {
    pub success: bool,
    pub stderr: String,
    /// What a proc macro printed; rustc itself prints nothing there.
    pub stdout: String,
}

/// rustc in `dir`, set to compile a 2021 library crate and to print without
/// colour; the caller adds the crates it links.
pub fn rustc_for_library(dir: &Path) -> Command {
    rustc_for_library_in(dir, "2021")
}

/// The same in another edition (`"2015"` … `"2024"`).
pub fn rustc_for_library_in(dir: &Path, edition: &str) -> Command {
    let mut cmd = Command::new(rustc());
    cmd.current_dir(dir).args([
        "--edition",
        edition,
        "--crate-type",
        "lib",
        "--color",
        "never",
    ]);
    cmd
}

/// Compiles `file` with `cmd` under the crate name that the file's name
/// gives, to metadata in a directory of that name under `out_root`, with
/// warnings as errors when it must pass.
pub fn compile_fixture(mut cmd: Command, file: &Path, out_root: &Path, expect: Expect) -> Compiled {
    let name = file
        .file_stem()
        .unwrap()
        .to_string_lossy()
        .replace(|c: char| !c.is_ascii_alphanumeric(), "_");
    let out_dir = out_root.join(&name);
    fs::create_dir_all(&out_dir).unwrap();
    cmd.arg("--crate-name")
        .arg(&name)
        // Metadata is enough: it runs every check that `cargo check` runs.
        .arg("--emit=metadata")
        .arg("--out-dir")
        .arg(&out_dir);
    if expect == Expect::Pass {
        cmd.args(["-D", "warnings"]);
    }
    // Fixtures define items only to derive on them; that they are never used
    // is not what the tests are about.
    cmd.args(["-A", "dead_code"]).arg(file);
    let output = cmd
        .output()
        .unwrap_or_else(|e| panic!("cannot run {}: {}", rustc().display(), e));
    Compiled {
        success: output.status.success(),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
        stdout: String::from_utf8_lossy(&output.stdout).into_owned(),
    }
}

/// The minor version of the running rustc (`63` for 1.63.0).
pub fn rustc_minor() -> u32 {
    let output = Command::new(rustc()).arg("--version").output();
    let text = output.map(|o| String::from_utf8_lossy(&o.stdout).into_owned());
    // "rustc 1.63.0 (…)"; an unreadable version counts as new.
    text.ok()
        .and_then(|t| t.split([' ', '.']).nth(2).map(str::to_owned))
        .and_then(|minor| minor.parse().ok())
        .unwrap_or(u32::MAX)
}

/// Every edition, with the first rustc minor version that has it.
pub const EDITIONS: [(&str, u32); 4] = [("2015", 0), ("2018", 31), ("2021", 56), ("2024", 85)];

/// What a fixture's leading comment lines say after `key` (`// min-rustc:
/// 1.`, `// since edition:`), trimmed; the first such line wins.
pub fn fixture_header<'a>(source: &'a str, key: &str) -> Option<&'a str> {
    source
        .lines()
        .take_while(|line| line.starts_with("//"))
        .find_map(|line| line.strip_prefix(key))
        .map(str::trim)
}

/// Set to `1` to write the snapshots instead of comparing against them, or
/// to part of a fixture's file name to write only the matching ones: other
/// fixtures' snapshots have been checked by eye and stay as they are.
pub const BLESS_VAR: &str = "IOFWD_BLESS";

pub fn blessing(file: &Path) -> bool {
    match env::var(BLESS_VAR) {
        Ok(v) if v == "1" => true,
        Ok(v) if !v.is_empty() => file.to_string_lossy().contains(v.as_str()),
        _ => false,
    }
}

/// Makes rustc's rendered output comparable across machines and runs: the
/// summary lines at the end carry counts and error-code hints that say
/// nothing about the diagnostics themselves, and paths into the crate
/// (`$DIR`), into the compiler's own library (`$RUST`, whose commit changes
/// with every release) and into Debian's crate sources (`$REGISTRY`) differ
/// from machine to machine.
pub fn normalize(stderr: &str, crate_dir: &Path) -> String {
    let crate_dir = crate_dir.display().to_string();
    let mut out = String::new();
    for line in stderr.lines() {
        if line.starts_with("error: aborting due to")
            || line.starts_with("For more information about")
            || line.starts_with("Some errors have detailed explanations")
            || (line.starts_with("warning: ") && line.ends_with(" emitted"))
        {
            continue;
        }
        let line = line.replace(&crate_dir, "$DIR");
        let line = replace_prefixed(&line, "/rustc/", "$RUST/");
        let line = replace_prefixed(&line, "/usr/share/cargo/registry/", "$REGISTRY/");
        out.push_str(align_line_number(&line).trim_end());
        out.push('\n');
    }
    let trimmed = out.trim_end();
    if trimmed.is_empty() {
        String::new()
    } else {
        format!("{}\n", trimmed)
    }
}

/// `/rustc/<commit>/library/...` becomes `$RUST/library/...`; the registry
/// prefix is a plain directory and is replaced as it is.
fn replace_prefixed(line: &str, prefix: &str, with: &str) -> String {
    let start = match line.find(prefix) {
        Some(start) => start,
        None => return line.to_string(),
    };
    let rest = &line[start + prefix.len()..];
    let rest = if prefix == "/rustc/" {
        match rest.find('/') {
            Some(slash) => &rest[slash + 1..],
            None => rest,
        }
    } else {
        rest
    };
    format!("{}{}{}", &line[..start], with, rest)
}

/// Rustc 1.63 left-aligns a line number in the gutter (`8  |`) where
/// current rustc right-aligns it (` 8 |`); this writes the current form.
fn align_line_number(line: &str) -> String {
    let gutter = match line.find('|') {
        Some(bar) => &line[..bar],
        None => return line.to_string(),
    };
    let number = gutter.trim();
    if number.is_empty() || !number.bytes().all(|b| b.is_ascii_digit()) {
        return line.to_string();
    }
    format!(
        "{:>width$} {}",
        number,
        &line[gutter.len()..],
        width = gutter.len() - 1
    )
}

/// A line diff of two texts, `-` for expected and `+` for actual lines.
pub fn diff(expected: &str, actual: &str) -> String {
    let a: Vec<&str> = expected.lines().collect();
    let b: Vec<&str> = actual.lines().collect();
    // Longest common subsequence; snapshots are a few dozen lines at most.
    let mut lcs = vec![vec![0usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    let (mut i, mut j) = (0, 0);
    let mut out = String::new();
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            out.push_str(&format!("  {}\n", a[i]));
            i += 1;
            j += 1;
        } else if i < a.len() && (j == b.len() || lcs[i + 1][j] >= lcs[i][j + 1]) {
            out.push_str(&format!("- {}\n", a[i]));
            i += 1;
        } else {
            out.push_str(&format!("+ {}\n", b[j]));
            j += 1;
        }
    }
    out
}

/// The `.rs` files of a fixture directory (relative to `crate_dir`), sorted.
pub fn fixtures(crate_dir: &Path, dir: &str) -> Vec<PathBuf> {
    let mut files: Vec<PathBuf> = fs::read_dir(crate_dir.join(dir))
        .unwrap_or_else(|e| panic!("cannot read {}: {}", dir, e))
        .map(|entry| Path::new(dir).join(entry.unwrap().file_name()))
        .filter(|p| p.extension().map_or(false, |e| e == "rs"))
        .collect();
    files.sort();
    files
}

/// The snapshots of a fixture directory (relative to `crate_dir`) whose
/// fixture is gone, one report each: a snapshot whose fixture was renamed or
/// removed would pass unnoticed. A snapshot of one compiler
/// (`NAME.rustc-1.63.stderr`) belongs to `NAME.rs`.
pub fn orphan_snapshots(crate_dir: &Path, dir: &str) -> Vec<String> {
    let mut reports = Vec::new();
    for entry in fs::read_dir(crate_dir.join(dir)).unwrap() {
        let path = entry.unwrap().path();
        let name = path.file_name().unwrap().to_string_lossy().into_owned();
        if let Some(stem) = name.strip_suffix(".stderr") {
            let fixture = stem.split('.').next().unwrap_or(stem);
            if !path.with_file_name(format!("{}.rs", fixture)).is_file() {
                reports.push(format!("{}: snapshot without a fixture", path.display()));
            }
        }
    }
    reports
}

/// Maps `f` over `items` on a few threads, keeping the order of `items`;
/// each fixture is a separate rustc process, so this is mostly waiting.
pub fn par_map<T: Sync, R: Send>(items: &[T], f: impl Fn(&T) -> R + Sync) -> Vec<R> {
    let threads = std::thread::available_parallelism()
        .map_or(4, |n| n.get())
        .min(items.len().max(1));
    let next = AtomicUsize::new(0);
    let results: Mutex<Vec<Option<R>>> = Mutex::new(items.iter().map(|_| None).collect());
    std::thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                if i >= items.len() {
                    break;
                }
                let r = f(&items[i]);
                results.lock().unwrap_or_else(|e| e.into_inner())[i] = Some(r);
            });
        }
    });
    results
        .into_inner()
        .unwrap_or_else(|e| e.into_inner())
        .into_iter()
        .map(|r| r.expect("a worker thread panicked"))
        .collect()
}
