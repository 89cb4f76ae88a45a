//! Expansion snapshots on the real compiler: each file under `tests/expand`
//! is expanded with `RUSTC_BOOTSTRAP=1 rustc -Zunpretty=expanded` (the one
//! place where the stable compiler's unstable flag is used, in a test only)
//! and the output compared with the `.expanded` file beside it.
//!
//! rustc's pretty printer changes its layout between releases, so a
//! snapshot is compared only by the rustc named on its fixture's first line
//! (`// expanded-with: rustc 1.95`); other compilers skip it with a note.
//! `IOFWD_BLESS=1` (or a part of the file name) rewrites the snapshots; read
//! them before committing.

mod support;

use std::fs;
use std::path::Path;
use std::process::Command;
use support::snapshot::rustc;
use support::{assert_all_ok, blessing, crate_dir, diff, fixtures, rustc_with_proc_macro};

/// `1.95` from `rustc 1.95.0 (…)`.
fn rustc_release() -> Option<String> {
    let output = Command::new(rustc()).arg("--version").output().ok()?;
    let text = String::from_utf8_lossy(&output.stdout).into_owned();
    let version = text.split(' ').nth(1)?;
    let mut parts = version.split('.');
    Some(format!("{}.{}", parts.next()?, parts.next()?))
}

fn expand(file: &Path) -> Result<String, String> {
    let output = rustc_with_proc_macro()
        .env("RUSTC_BOOTSTRAP", "1")
        .arg("-Zunpretty=expanded")
        .arg(file)
        .output()
        .map_err(|e| format!("cannot run {}: {}", rustc().display(), e))?;
    if !output.status.success() {
        return Err(format!(
            "{}: rustc failed:\n{}",
            file.display(),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    Ok(String::from_utf8_lossy(&output.stdout).into_owned())
}

fn check(file: &Path, release: &str) -> Option<String> {
    let source = fs::read_to_string(crate_dir().join(file)).unwrap();
    let wanted = source
        .lines()
        .next()
        .and_then(|line| line.strip_prefix("// expanded-with: rustc "))
        .map(str::trim);
    let wanted = match wanted {
        Some(wanted) => wanted,
        None => {
            return Some(format!(
                "{}: the first line must be `// expanded-with: rustc 1.N`",
                file.display()
            ))
        }
    };
    if wanted != release {
        eprintln!(
            "{}: skipped, its snapshot is of rustc {}, this is rustc {}",
            file.display(),
            wanted,
            release
        );
        return None;
    }
    let actual = match expand(file) {
        Ok(actual) => actual,
        Err(report) => return Some(report),
    };
    let snapshot = crate_dir().join(file.with_extension("expanded"));
    if blessing(file) {
        fs::write(&snapshot, &actual).unwrap();
        return None;
    }
    match fs::read_to_string(&snapshot) {
        Ok(expected) if expected == actual => None,
        Ok(expected) => Some(format!(
            "{}: expansion differs from {} (- expected, + actual)\n{}",
            file.display(),
            snapshot.display(),
            diff(&expected, &actual)
        )),
        Err(_) => Some(format!(
            "{}: no snapshot {}; rustc printed:\n{}",
            file.display(),
            snapshot.display(),
            actual
        )),
    }
}

#[test]
fn expansions_match_their_snapshots() {
    let release = match rustc_release() {
        Some(release) => release,
        None => panic!("cannot read the version of {}", rustc().display()),
    };
    let files = fixtures("tests/expand");
    assert!(!files.is_empty());
    assert_all_ok(files.iter().map(|file| check(file, &release)).collect());
}
