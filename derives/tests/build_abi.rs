//! The build script's writer of the bridge's ABI (build/abi.rs), on the real
//! headers and on edited copies: the Rust mirror follows the header, and a
//! header it cannot mirror fails the build instead of leaving a stale
//! struct to corrupt memory.
//!
//! The build script's own file is included, so these test the code that
//! runs; like it, nothing here may need more than Rust 1.63.

include!("../build/abi.rs");

use std::fs;
use std::path::{Path, PathBuf};

/// An edit of abi.h's text.
type Edit = dyn Fn(String) -> String;

const ENGINE_INCLUDE: &str = concat!(env!("CARGO_MANIFEST_DIR"), "/engine/include");

/// A copy of engine/include in a directory of its own, with `edit` applied
/// to abi.h.
fn include_dir(name: &str, edit: &Edit) -> PathBuf {
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR"))
        .join("build-abi")
        .join(name);
    fs::create_dir_all(dir.join("io_forward")).unwrap();
    for file in ["abi.h", "derives.def"] {
        let text =
            fs::read_to_string(Path::new(ENGINE_INCLUDE).join("io_forward").join(file)).unwrap();
        let text = if file == "abi.h" { edit(text) } else { text };
        fs::write(dir.join("io_forward").join(file), text).unwrap();
    }
    dir
}

/// What the writer makes of the edited header, or its panic's message.
fn written(name: &str, edit: &Edit) -> Result<String, String> {
    let dir = include_dir(name, edit);
    let out = dir.join("out");
    fs::create_dir_all(&out).unwrap();
    let run = std::panic::catch_unwind(|| abi_rust::write(&dir, &out));
    match run {
        Ok(()) => Ok(fs::read_to_string(out.join("iofwd_abi.rs")).unwrap()),
        Err(panic) => Err(panic.downcast_ref::<String>().cloned().unwrap_or_default()),
    }
}

/// The lines of the Rust struct `name` in `rust`, fields only.
fn fields<'a>(rust: &'a str, name: &str) -> Vec<&'a str> {
    let open = format!("pub struct {} {{\n", name);
    let body = &rust[rust.find(&open).expect("the struct") + open.len()..];
    body[..body.find('}').unwrap()]
        .lines()
        .map(str::trim)
        .collect()
}

#[test]
fn the_mirror_follows_the_header() {
    let rust = written("as-is", &|h| h).unwrap();
    assert_eq!(
        fields(&rust, "RawToken"),
        [
            "text: *const u8,",
            "text_len: u32,",
            "span: u32,",
            "size: u32,",
            "source: u32,",
            "kind: u8,",
            "delimiter: u8,",
            "spacing: u8,",
            "punct: u8,",
        ]
    );
    assert_eq!(
        fields(&rust, "RawOutput"),
        [
            "tokens: *const RawToken,",
            "len: usize,",
            "abort_message: *const u8,",
            "abort_message_len: usize,",
            "internal: *mut ::std::os::raw::c_void,",
        ]
    );
    for function in [
        "pub fn iofwd_abi_version() -> u32;",
        "pub fn iofwd_derive(which: u32, tokens: *const RawToken, len: usize, out: *mut RawOutput);",
        "pub fn iofwd_derive_trait(tokens: *const RawToken, len: usize, path: *const u8, \
         path_len: usize, definition: *const u8, definition_len: usize, \
         assoc_names: *const *const u8, assoc_lens: *const usize, n_assoc: usize, \
         out: *mut RawOutput);",
        "pub fn iofwd_output_free(out: *mut RawOutput);",
    ] {
        assert!(rust.contains(function), "{} not in\n{}", function, rust);
    }
    assert!(rust.contains("pub(crate) const IOFWD_DERIVE_READ: u32 = 0;"));
    assert!(rust.contains("pub(crate) const IOFWD_DERIVE_FUTURES_ASYNC_SEEK: u32 = 11;"));
}

#[test]
fn an_edited_header_is_mirrored_or_refused() {
    // Fields moved or of another mapped type are mirrored as the header has them.
    let moved = written("moved", &|h| {
        h.replace("  uint32_t size;\n", "")
            .replace("  uint32_t source;", "  uint32_t source;\n  size_t size;")
    })
    .unwrap();
    let token = fields(&moved, "RawToken");
    assert_eq!(token[3..5], ["source: u32,", "size: usize,"]);
    // What cannot be mirrored fails the build, naming what it could not read.
    let refused: [(&str, &Edit, &str); 3] = [
        (
            "a type without a Rust twin",
            &|h| h.replace("  uint32_t span;", "  uint64_t span;"),
            "uint64_t",
        ),
        (
            "a struct gone",
            &|h| {
                h.replace(
                    "typedef struct iofwd_output {",
                    "typedef struct iofwd_result {",
                )
            },
            "iofwd_output",
        ),
        (
            "an enumerator without a number",
            &|h| h.replace("IOFWD_BRACE = 1,", "IOFWD_BRACE = IOFWD_PARENTHESIS + 1,"),
            "IOFWD_BRACE",
        ),
    ];
    for (i, (what, edit, named)) in refused.iter().enumerate() {
        let message = written(&format!("refused-{}", i), *edit).expect_err(what);
        assert!(
            message.starts_with("io_forward/abi.h: cannot read") && message.contains(named),
            "{}: {}",
            what,
            message
        );
    }
}
