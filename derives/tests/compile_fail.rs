//! UI tests with the real rustc: every fixture under `tests/ui/fail` must be
//! rejected with exactly the diagnostics of its `.stderr` snapshot (message
//! and underlined region), every fixture under `tests/ui/pass` must compile
//! with `-D warnings` and print nothing.
//!
//! `IOFWD_BLESS=1 cargo test --test compile_fail` rewrites the snapshots
//! (`IOFWD_BLESS=name` only those of fixtures whose file name holds `name`);
//! read every rewritten one before committing it.
//!
//! The failing fixtures are laid out by hand, not by rustfmt: where the line
//! breaks fall decides how rustc draws a region that spans several lines.

mod support;

use std::fs;
use support::{
    assert_all_ok, check, check_deepest_nesting, fixtures, orphan_snapshots, par_map, rustc_minor,
    rustc_with_proc_macro_in, scratch_dir, Expect,
};

#[test]
fn rejected_enums_match_their_snapshots() {
    let files = fixtures("tests/ui/fail");
    let mut reports = par_map(&files, |file| check(file, Expect::Fail));
    reports.extend(orphan_snapshots("tests/ui/fail").into_iter().map(Some));
    assert_all_ok(reports);
}

/// A family whose feature is off answers each use of its derives, and of
/// `pinned` when every async family is off (and trait forwarding's macros
/// when `forward` is), with one error at the derive's or attribute's name
/// that names the feature and the dependency line. The
/// snapshot is of the build with no feature on; the other builds check the
/// messages in `errors_keep_their_message_in_every_edition`.
#[test]
fn a_family_that_is_off_names_its_feature() {
    if !support::features().is_empty() {
        eprintln!("skipped: the snapshot is of the build without features");
        return;
    }
    let files = fixtures("tests/ui/features_off");
    assert_all_ok(par_map(&files, |file| check(file, Expect::Fail)));
}

#[test]
fn accepted_enums_compile_cleanly() {
    let files = fixtures("tests/ui/pass");
    assert_all_ok(par_map(&files, |file| check(file, Expect::Pass)));
}

/// Whatever nesting depth rustc itself survives, the derives must survive
/// too, without overflowing the compiler's stack. Current rustc accepts a
/// field type nested 3,000 deep; older ones give up earlier, so each shape
/// is tried at the deepest level that the same file without the derive
/// compiles at.
#[test]
fn deeply_nested_field_types_are_accepted() {
    type Shape = (&'static str, fn(usize) -> String);
    let shapes: [Shape; 3] = [
        ("boxes", |depth| nest(depth, "Box<", "u8", ">")),
        ("parens", |depth| nest(depth, "(", "u8", ")")),
        // A type parameter at the bottom must be found to bound the type;
        // rustc alone overflows on this shape before 3,000.
        ("generic_boxes", |depth| nest(depth / 2, "Box<", "T", ">")),
    ];
    let dir = scratch_dir().join("deep");
    fs::create_dir_all(&dir).unwrap();
    let reports = par_map(&shapes, |&(name, shape)| {
        let write = |depth: usize, derive: bool| {
            let suffix = if derive { "" } else { "_without_derive" };
            let path = dir.join(format!("{}_{}{}.rs", name, depth, suffix));
            fs::write(&path, deep_source(&shape(depth), derive)).unwrap();
            path
        };
        check_deepest_nesting(name, &write)
    });
    assert_all_ok(reports);
}

fn nest(depth: usize, open: &str, inner: &str, close: &str) -> String {
    format!("{}{}{}", open.repeat(depth), inner, close.repeat(depth))
}

fn deep_source(ty: &str, derive: bool) -> String {
    format!(
        "#![allow(unused_parens)]\n\
         pub mod wrap {{\n{wrap}}}\n\
         use wrap::W;\n\
         {derive}\n\
         pub enum Deep<T> {{\n    A(W<{ty}>),\n    B(W<T>),\n}}\n",
        wrap = include_str!("ui/pass/common/wrap.rs"),
        derive = if derive {
            "#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]"
        } else {
            ""
        },
        ty = ty
    )
}

/// Every kind of error the derives give reaches the user with its message in
/// every edition this rustc has: the error's tokens carry the user's spans,
/// so its `compile_error!` path resolves in the user's edition. Each is the
/// one error rustc shows, also where several derives reject the same enum;
/// valid derives compile without a word.
#[test]
fn errors_keep_their_message_in_every_edition() {
    // (kind, source, the one error rustc must show; none for a valid derive)
    let kinds = [
        (
            "valid derives",
            "#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]\n\
             pub enum E<T> { A(std::io::Cursor<Vec<u8>>), B(T) }\n",
            "",
        ),
        (
            "valid handle derives",
            "#[derive(io_forward::AsFd, io_forward::AsRawFd)]\n\
             pub enum E<T> { A(std::fs::File), B(T) }\n",
            "",
        ),
        (
            "another platform's derive",
            "#[derive(io_forward::AsHandle)]\n\
             pub enum E { A(std::fs::File) }\n",
            "error: `AsHandle` can be derived only for `cfg(windows)` targets: \
             `::std::os::windows::io::AsHandle` does not exist on this one",
        ),
        (
            "std misfit",
            "#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]\n\
             pub enum E { A(u8, u16) }\n",
            "error: may not be used on enums with variants with multiple fields",
        ),
        (
            "async misfit",
            "#[derive(io_forward::AsyncRead, io_forward::FuturesAsyncWrite)]\n\
             pub struct S(u8);\n",
            "error: expected `enum`",
        ),
        (
            "crate-path attribute",
            "#[derive(io_forward::AsyncWrite)]\n\
             #[io_forward(tokio = 1)]\n\
             pub enum E { A(u8) }\n",
            "error: expected a string literal holding a path, as in `tokio = \"path\"`",
        ),
        (
            "pinned attribute on a misfit",
            "#[io_forward::pinned]\n\
             #[derive(io_forward::AsyncRead)]\n\
             pub enum E { A(u8), B }\n",
            "error: may not be used on enums with variants with zero fields",
        ),
        (
            "pinned attribute's own",
            "#[io_forward::pinned]\n\
             pub enum E { A(u8) }\n",
            "error: `#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's \
             async derives (`AsyncRead`, `FuturesAsyncRead`, …), named by its own name",
        ),
    ];
    // A family left out answers with the error that names its feature
    // instead, whatever the enum.
    // The dependency line names the version as `0.1` (or `1` from 1.0).
    let mut version = env!("CARGO_PKG_VERSION").split('.');
    let version = match version.next().unwrap() {
        "0" => format!("0.{}", version.next().unwrap()),
        major => major.to_string(),
    };
    let off = |feature: &str, what: &str| {
        format!(
            "error: {} needs io-forward's cargo feature {}: in Cargo.toml, write \
             `io-forward = {{ version = \"{}\", features = [\"{}\"] }}`",
            what,
            feature,
            version,
            feature.split(' ').next().unwrap().trim_matches('`')
        )
    };
    let tokio = cfg!(feature = "tokio");
    let futures_io = cfg!(feature = "futures-io");
    // The errors rustc must show, in order.
    let errors_of = |kind: &str, message: &str| -> Vec<String> {
        let pinned_off = off("`tokio` or `futures-io`", "`#[io_forward::pinned]`");
        match kind {
            "async misfit" if !tokio && !futures_io => vec![
                off("`tokio`", "`AsyncRead`"),
                off("`futures-io`", "`FuturesAsyncWrite`"),
            ],
            // The family that is on judges the item as ever.
            "async misfit" if !tokio => vec![off("`tokio`", "`AsyncRead`"), message.to_string()],
            "async misfit" if !futures_io => vec![
                message.to_string(),
                off("`futures-io`", "`FuturesAsyncWrite`"),
            ],
            "crate-path attribute" if !tokio => vec![off("`tokio`", "`AsyncWrite`")],
            // Each of the two answers for itself.
            "pinned attribute on a misfit" if !tokio && !futures_io => {
                vec![pinned_off, off("`tokio`", "`AsyncRead`")]
            }
            // The attribute marks the enum, which the derive judges: off,
            // it answers for its feature alone.
            "pinned attribute on a misfit" if !tokio => vec![off("`tokio`", "`AsyncRead`")],
            "pinned attribute's own" if !tokio && !futures_io => vec![pinned_off],
            _ if message.is_empty() => Vec::new(),
            _ => vec![message.to_string()],
        }
    };
    let kinds: Vec<(&str, &str, Vec<String>)> = kinds
        .iter()
        .map(|&(kind, source, message)| (kind, source, errors_of(kind, message)))
        .collect();
    let minor = rustc_minor();
    let dir = scratch_dir().join("editions");
    fs::create_dir_all(&dir).unwrap();
    let mut cases = Vec::new();
    for &(edition, since) in &support::snapshot::EDITIONS {
        if minor < since {
            eprintln!(
                "edition {}: skipped, rustc 1.{} has not got it",
                edition, minor
            );
            continue;
        }
        for kind in &kinds {
            cases.push((edition, kind));
        }
    }
    let reports = par_map(&cases, |&(edition, &(kind, source, ref expected))| {
        let name = format!(
            "{}_{}",
            kind.replace(|c: char| !c.is_ascii_alphanumeric(), "_"),
            edition
        );
        let file = dir.join(format!("{}.rs", name));
        fs::write(&file, source).unwrap();
        let out = rustc_with_proc_macro_in(edition)
            .args([
                "--crate-name",
                "editions",
                "--emit=metadata",
                "-A",
                "dead_code",
            ])
            .arg("--out-dir")
            // A directory per case: the cases run at once.
            .arg(dir.join(name))
            .arg(&file)
            .output()
            .expect("rustc runs");
        let stderr = String::from_utf8_lossy(&out.stderr);
        let errors: Vec<&str> = stderr
            .lines()
            .filter(|l| l.starts_with("error") && !l.starts_with("error: aborting"))
            .collect();
        let behaved = if expected.is_empty() {
            out.status.success() && stderr.is_empty()
        } else {
            !out.status.success() && errors == *expected
        };
        if behaved {
            None
        } else {
            Some(format!(
                "{} in edition {}: expected only {:?} (nothing for a valid derive), rustc said:\n{}",
                kind, edition, expected, stderr
            ))
        }
    });
    assert_all_ok(reports);
}
