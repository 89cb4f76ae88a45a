//! The engine's aborts, reached through trait definitions that no front end
//! should ship, surface with the real rustc as `proc-macro derive panicked`
//! with the engine's message, and as nothing else: no output of the library's
//! own on either stream, no crash of the compiler (an exception crossing the
//! C ABI would take rustc down instead of failing the derive).

#[path = "../../../derives/tests/support/mod.rs"]
mod support;

use std::fs;
use support::{assert_all_ok, check, crate_dir, fixtures, par_map, Expect};

/// Each fixture under tests/ui/abort and the message its derive panics with.
const ABORTS: &[(&str, &str)] = &[
    ("argument_first", "method `take` has no receiver"),
    (
        "bad_associated_type_name",
        "io-forward: `Item>` is not an associated type name",
    ),
    (
        "boxed_receiver",
        "method `boxed` has unsupported receiver type: Box < Self >",
    ),
    ("method_with_body", "method `answer` has a body"),
    ("no_inputs", "method `make` has no receiver"),
    (
        "qualified_receiver",
        "method `qualified` has unsupported receiver type: < Self as Deref >:: Target",
    ),
    (
        "second_receiver",
        "method `twice` has a receiver in a position other than the first argument",
    ),
    (
        "unparsable_definition",
        "unexpected end of input, expected identifier",
    ),
    (
        "unparsable_path",
        "unexpected end of input, expected identifier",
    ),
];

#[test]
fn aborts_reach_the_user_as_derive_panics() {
    let files = fixtures("tests/ui/abort");
    assert_all_ok(par_map(&files, |file| check(file, Expect::Fail)));
}

/// The snapshots that the test above compares with hold exactly one
/// derive-panicked error each, with its message; a snapshot blessed from
/// any other output would fail here.
#[test]
fn snapshots_hold_one_derive_panic_with_its_message() {
    let files = fixtures("tests/ui/abort");
    let names: Vec<String> = files
        .iter()
        .map(|f| f.file_stem().unwrap().to_string_lossy().into_owned())
        .collect();
    let listed: Vec<&str> = ABORTS.iter().map(|&(name, _)| name).collect();
    assert_eq!(names, listed, "every fixture needs its message here");
    let reports = ABORTS.iter().map(|&(name, message)| {
        let snapshot = crate_dir().join(format!("tests/ui/abort/{}.stderr", name));
        let text = fs::read_to_string(&snapshot).unwrap_or_default();
        let errors: Vec<&str> = text.lines().filter(|l| l.starts_with("error")).collect();
        let help = format!("= help: message: {}", message);
        if errors == ["error: proc-macro derive panicked"] && text.lines().any(|l| l.trim() == help)
        {
            None
        } else {
            Some(format!(
                "{}: expected one derive panic with `{}`:\n{}",
                name, help, text
            ))
        }
    });
    assert_all_ok(reports.collect());
}
