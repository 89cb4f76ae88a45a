//! UI tests of trait forwarding (the `forward` feature) with the real rustc:
//! every fixture under `tests/ui/forward/fail` must be rejected with exactly
//! its `.stderr` snapshot, and those under `tests/ui/forward/pass` must
//! compile with `-D warnings` in every edition the compiler knows.
//! `IOFWD_BLESS=1` rewrites the snapshots, as for `compile_fail`.

#![cfg(feature = "forward")]

mod support;

use std::fs;
use support::snapshot::{fixture_header, EDITIONS};
use support::{
    assert_all_ok, check, check_deepest_nesting, crate_dir, fixtures, orphan_snapshots, par_map,
    rustc_minor, rustc_with_proc_macro_in, scratch_dir, Expect,
};

#[test]
fn refused_forms_match_their_snapshots() {
    let dir = "tests/ui/forward/fail";
    let files = fixtures(dir);
    let mut reports = par_map(&files, |file| check(file, Expect::Fail));
    reports.extend(orphan_snapshots(dir).into_iter().map(Some));
    assert_all_ok(reports);
}

#[test]
fn forwarding_compiles_cleanly_in_every_edition() {
    let minor = rustc_minor();
    let files = fixtures("tests/ui/forward/pass");
    let mut cases = Vec::new();
    for file in &files {
        // `// min-rustc: 1.N` and `// min-edition: YEAR` lines at the top
        // leave out the compilers and editions that lack what it uses.
        let source = fs::read_to_string(crate_dir().join(file)).unwrap();
        let min_minor =
            fixture_header(&source, "// min-rustc: 1.").map_or(0, |m| m.parse().unwrap());
        let min_edition = fixture_header(&source, "// min-edition:").unwrap_or("2015");
        if minor < min_minor {
            eprintln!("{}: skipped, needs a newer rustc", file.display());
            continue;
        }
        for &(edition, since) in &EDITIONS {
            if minor >= since && edition >= min_edition {
                cases.push((file.clone(), edition));
            }
        }
    }
    let reports = par_map(&cases, |(file, edition)| {
        let out = scratch_dir().join("forward-pass").join(edition);
        let compiled = support::snapshot::compile_fixture(
            rustc_with_proc_macro_in(edition),
            file,
            &out,
            Expect::Pass,
        );
        if compiled.success && compiled.stderr.is_empty() {
            None
        } else {
            Some(format!(
                "{} (edition {}): expected to compile cleanly:\n{}",
                file.display(),
                edition,
                compiled.stderr
            ))
        }
    });
    assert_all_ok(reports);
}

/// A signature nested as deep as rustc itself takes goes through the
/// attribute, the trait's macro and the derive without overflowing the
/// compiler's stack: each shape is tried at the deepest level that the same
/// file without io-forward compiles at.
#[test]
fn deeply_nested_signatures_are_accepted() {
    let dir = scratch_dir().join("forward-deep");
    fs::create_dir_all(&dir).unwrap();
    let shapes: [(&str, &str, &str); 2] = [("boxes", "Box<", ">"), ("parens", "(", ")")];
    let reports = par_map(&shapes, |&(name, open, close)| {
        let write = |depth: usize, forward: bool| {
            let ty = format!("{}u8{}", open.repeat(depth), close.repeat(depth));
            let (attribute, derive) = if forward {
                (
                    "#[io_forward::forwardable]\n",
                    "#[derive(io_forward::Forward)]\n#[forward(Deep)]\n",
                )
            } else {
                ("", "")
            };
            let source = format!(
                "#![allow(unused_parens)]\n{}pub trait Deep {{ fn deep(&self, x: &{ty}) -> u8; }}\n\
                 impl Deep for u8 {{ fn deep(&self, _: &{ty}) -> u8 {{ 0 }} }}\n\
                 {}pub enum E {{ A(u8) }}\n",
                attribute,
                derive,
                ty = ty
            );
            let suffix = if forward { "" } else { "_plain" };
            let path = dir.join(format!("{}_{}{}.rs", name, depth, suffix));
            fs::write(&path, source).unwrap();
            path
        };
        check_deepest_nesting(name, &write)
    });
    assert_all_ok(reports);
}
