//! Randomly shaped enums that rustc must accept with the derives applied.
//! The fixtures under `tests/ui/pass` try generic parameters, bounds, where
//! clauses, attributes, visibilities and wrapped types one at a time; these
//! crates mix them: each holds enums with any number of lifetime, type and
//! const parameters in any order, defaults, `?Sized`, inline and where-clause
//! bounds, raw identifiers, attributes on parameters, `cfg`-removed
//! parameters and variants, and wrapped types built from paths, references,
//! boxes, tuples, arrays, function pointers, trait objects, projections and
//! type macros; some come out of a `macro_rules!` that hands the visibility
//! and the wrapped types over as fragments. `tests/generate` writes them.
//!
//! Each crate is compiled twice: first without the derives, which must
//! compile (otherwise the generator wrote invalid Rust, and that is
//! reported as such), then with them and with a function per enum that names
//! it at concrete arguments under each derived trait, under `-D warnings`.
//! So an impl that rustc rejects, a bound too strict for arguments that
//! implement the traits, or a warning from generated code fails the test.
//! What the crate docs name as beyond the derives, two bounded types that
//! differ only in their lifetimes or one type with an elided lifetime
//! spelled two ways, is left out.
//!
//! The second test writes the same kind of crate with items that do not
//! fit: a variant with a discriminant or with zero, several or named fields
//! (sometimes followed by another such variant, which must go unreported),
//! an enum without variants, a struct or a union. Each derive must report
//! the first problem at exactly the bytes the crate docs say.
//!
//! `IOFWD_GENERATED_ROUNDS=N` compiles N crates (default 4) and
//! `IOFWD_GENERATED_SEED=S` starts from seed S (default 1); crate `i` uses
//! seed `S + i`, and a failing crate stays in the scratch directory under
//! its seed's name.
//!
//! Nothing here may need a newer standard library than Rust 1.63, and the
//! generated code compiles on Rust 1.63 too.

mod generate;
mod support;

use generate::{generate_crate, Reported, MESSAGES};
use std::env;
use std::fs;
use std::path::Path;
use support::{
    assert_all_ok, check, json_string_field, par_map, rustc_with_proc_macro, scratch_dir, Expect,
};

#[test]
fn generated_enums_compile_with_every_derive() {
    for_each_seed(|seed, dir| {
        let crate_ = generate_crate(seed, false);
        let write = |suffix: &str, derives: bool| {
            let path = dir.join(format!("seed_{}{}.rs", seed, suffix));
            fs::write(&path, crate_.render(derives)).unwrap();
            path
        };
        let control = write("_without_derives", false);
        if let Some(report) = check(&control, Expect::Pass) {
            return Some(format!(
                "seed {}: the generator wrote a crate that does not compile even without the derives\n{}",
                seed, report
            ));
        }
        let derived = write("", true);
        let report = check(&derived, Expect::Pass);
        if report.is_none() {
            let _ = fs::remove_file(&control);
            let _ = fs::remove_file(&derived);
        }
        report.map(|r| format!("seed {}: {}", seed, r))
    });
}

/// Runs `check` on a few threads for every seed of the run, with the
/// directory that the crates go in; panics with every report it returns.
fn for_each_seed(check: impl Fn(u64, &Path) -> Option<String> + Sync) {
    let rounds = env_number("IOFWD_GENERATED_ROUNDS").unwrap_or(4);
    let first = env_number("IOFWD_GENERATED_SEED").unwrap_or(1);
    let seeds: Vec<u64> = (0..rounds).map(|i| first + i).collect();
    let dir = scratch_dir().join("generated");
    fs::create_dir_all(&dir).unwrap();
    assert_all_ok(par_map(&seeds, |&seed| check(seed, &dir)));
}

fn env_number(var: &str) -> Option<u64> {
    let value = env::var(var).ok()?;
    Some(
        value
            .parse()
            .unwrap_or_else(|_| panic!("{} must be a number, not `{}`", var, value)),
    )
}

/// The crate is compiled with rustc's JSON diagnostics; every error that
/// the derives report must be one of the expected ones, and each expected
/// one must be reported, at exactly its byte range. rustc reports other
/// errors in these crates of its own (a discriminant beside tuple
/// variants, a parameter that only a rejected variant used), which are not
/// what the test is about.
#[test]
fn generated_misfits_are_marked_exactly() {
    for_each_seed(|seed, dir| {
        let crate_ = generate_crate(seed, true);
        let path = dir.join(format!("misfits_{}.rs", seed));
        let text = crate_.render(true);
        fs::write(&path, &text).unwrap();
        let reported = match reported_errors(&path) {
            Ok(reported) => reported,
            Err(report) => return Some(format!("seed {}: {}", seed, report)),
        };
        let expected = crate_.errors();
        if reported == expected {
            let _ = fs::remove_file(&path);
            return None;
        }
        let show = |errors: &[Reported], other: &[Reported]| {
            errors
                .iter()
                .filter(|e| !other.contains(e))
                .map(|(message, range)| {
                    format!(
                        "  {} at {} `{}`\n",
                        message,
                        line_column(&text, range.start),
                        &text[range.clone()]
                    )
                })
                .collect::<String>()
        };
        Some(format!(
            "seed {}: {} holds other errors than expected\nexpected, not reported:\n{}reported, not expected:\n{}",
            seed,
            path.display(),
            show(&expected, &reported),
            show(&reported, &expected)
        ))
    });
}

/// The derives' errors in one compile of `file`: message and byte range of
/// the primary span, each once (rustc prints a repeated error once).
fn reported_errors(file: &Path) -> Result<Vec<Reported>, String> {
    let out_dir = file.with_extension("out");
    fs::create_dir_all(&out_dir).unwrap();
    let output = rustc_with_proc_macro()
        .args(["--emit=metadata", "--error-format=json", "-A", "dead_code"])
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(file)
        .output()
        .map_err(|e| format!("cannot run rustc: {}", e))?;
    let _ = fs::remove_dir_all(&out_dir);
    if !output.stdout.is_empty() {
        return Err(format!(
            "the proc macro printed to standard output:\n{}",
            String::from_utf8_lossy(&output.stdout)
        ));
    }
    let mut errors = Vec::new();
    for line in String::from_utf8_lossy(&output.stderr).lines() {
        let message = match json_string_field(line, "message") {
            Some(message) => message,
            None => continue,
        };
        let ours = MESSAGES.iter().copied().find(|m| *m == message);
        let ours = match ours {
            Some(ours) => ours,
            None if message.contains("proc-macro derive") => {
                return Err(format!("a derive failed: {}", message));
            }
            None => continue,
        };
        let spans = &line[line.find("\"spans\":[").ok_or("an error without spans")?..];
        let number = |key: &str| -> Result<usize, String> {
            let at = spans.find(key).ok_or(format!("a span without {}", key))? + key.len();
            let digits: String = spans[at..]
                .chars()
                .take_while(char::is_ascii_digit)
                .collect();
            digits
                .parse()
                .map_err(|_| format!("a span whose {} is not a number", key))
        };
        let error = (ours, number("\"byte_start\":")?..number("\"byte_end\":")?);
        if !errors.contains(&error) {
            errors.push(error);
        }
    }
    errors.sort_by_key(|(message, range)| (range.start, range.end, *message));
    Ok(errors)
}

fn line_column(text: &str, offset: usize) -> String {
    let before = &text[..offset];
    let line = before.matches('\n').count() + 1;
    let column = before.len() - before.rfind('\n').map_or(0, |n| n + 1) + 1;
    format!("{}:{}", line, column)
}
