//! The Rust side of the C ABI: the writer (tools/abi-gen) on the real
//! headers and on edited copies, the files checked in against what it
//! writes, and the build script's check of those files against the headers
//! (build/abi.rs). The mirror follows the header, structs by name; a header
//! it cannot mirror is refused, naming what it could not read; and a build
//! whose headers differ from those the files were written from fails,
//! naming the command that writes them again, instead of leaving a stale
//! struct to corrupt memory.
//!
//! Both files are included, so these test the code that runs; like it,
//! nothing here may need more than Rust 1.63.

include!("../build/abi.rs");
include!("../../tools/abi-gen/src/generate.rs");

#[path = "support/snapshot.rs"]
mod snapshot;

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// An edit of a header's text.
type Edit = dyn Fn(String) -> String;

const HEADERS: &str = concat!(env!("CARGO_MANIFEST_DIR"), "/engine/include/io_forward");
const SRC: &str = concat!(env!("CARGO_MANIFEST_DIR"), "/src");

fn header(name: &str) -> String {
    fs::read_to_string(Path::new(HEADERS).join(name)).unwrap()
}

/// What the writer makes of abi.h and derives.def after `edit_abi` and
/// `edit_def`, or its error.
fn written(edit_abi: &Edit, edit_def: &Edit) -> Result<abi_gen::Generated, String> {
    abi_gen::generate(&edit_abi(header("abi.h")), &edit_def(header("derives.def")))
}

fn abi_written(edit_abi: &Edit) -> Result<String, String> {
    written(edit_abi, &|d| d).map(|g| g.abi)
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

const TOKEN_FIELDS: [&str; 9] = [
    "text: *const u8,",
    "text_len: u32,",
    "span: u32,",
    "size: u32,",
    "source: u32,",
    "kind: u8,",
    "delimiter: u8,",
    "spacing: u8,",
    "punct: u8,",
];

const OUTPUT_FIELDS: [&str; 5] = [
    "tokens: *const RawToken,",
    "len: usize,",
    "abort_message: *const u8,",
    "abort_message_len: usize,",
    "internal: *mut ::std::os::raw::c_void,",
];

#[test]
fn the_mirror_follows_the_header() {
    let generated = written(&|h| h, &|d| d).unwrap();
    let rust = &generated.abi;
    assert_eq!(fields(rust, "RawToken"), TOKEN_FIELDS);
    assert_eq!(fields(rust, "RawOutput"), OUTPUT_FIELDS);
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
    // Each derive registered runs the number that the ABI gives its ID,
    // which is its place in derives.def: both come from one reading of it.
    let registration = &generated.derives;
    let ids: Vec<&str> = registration
        .split("derive(bridge::IOFWD_DERIVE_")
        .skip(1)
        .map(|rest| &rest[..rest.find(',').unwrap()])
        .collect();
    // The table's IDs, read here apart from the writer: every row, in order.
    let table: Vec<String> = header("derives.def")
        .lines()
        .filter_map(|l| l.strip_prefix("IOFWD_DERIVE("))
        .map(|row| row[..row.find(',').unwrap()].to_string())
        .collect();
    assert!(table.len() > 1 && table[0] == "READ", "{:?}", table);
    assert_eq!(ids, table, "{}", registration);
    for (number, id) in ids.iter().enumerate() {
        let constant = format!("pub(crate) const IOFWD_DERIVE_{}: u32 = {};\n", id, number);
        assert!(rust.contains(&constant), "{} not in\n{}", constant, rust);
    }
    for function in [
        "#[proc_macro_derive(Read)]\npub fn derive_read(input: TokenStream) -> TokenStream {",
        "#[proc_macro_derive(FuturesAsyncSeek, attributes(io_forward))]\n\
         pub fn derive_futures_async_seek(",
    ] {
        assert!(
            registration.contains(function),
            "{} not in\n{}",
            function,
            registration
        );
    }
}

/// The files under src are what the writer writes from the headers as they
/// are, to the byte: neither is a hand copy.
#[test]
fn the_checked_in_files_are_what_the_writer_writes() {
    let generated = written(&|h| h, &|d| d).unwrap();
    for (name, text) in generated.files() {
        let checked_in = fs::read_to_string(Path::new(SRC).join(name)).unwrap();
        assert!(
            checked_in == text,
            "src/{} is not what `{}` writes",
            name,
            abi_check::REGENERATE
        );
    }
}

#[test]
fn an_edited_header_is_mirrored_or_refused() {
    // Fields moved or of another mapped type are mirrored as the header has them.
    let moved = abi_written(&|h| {
        h.replace("  uint32_t size;\n", "")
            .replace("  uint32_t source;", "  uint32_t source;\n  size_t size;")
    })
    .unwrap();
    let token = fields(&moved, "RawToken");
    assert_eq!(token[3..5], ["source: u32,", "size: usize,"]);
    // Structs are mirrored by name, wherever the header puts them.
    let swapped = abi_written(&|h| {
        let token = &h[h.find("typedef struct iofwd_token {").unwrap()
            ..h.find("} iofwd_token;\n").unwrap() + "} iofwd_token;\n".len()];
        let output = &h[h.find("typedef struct iofwd_output {").unwrap()
            ..h.find("} iofwd_output;\n").unwrap() + "} iofwd_output;\n".len()];
        h.replace(token, "TOKEN")
            .replace(output, token)
            .replace("TOKEN", output)
    })
    .unwrap();
    assert!(
        swapped.find("pub struct RawOutput").unwrap()
            < swapped.find("pub struct RawToken").unwrap()
    );
    assert_eq!(fields(&swapped, "RawToken"), TOKEN_FIELDS);
    assert_eq!(fields(&swapped, "RawOutput"), OUTPUT_FIELDS);
    // What cannot be mirrored fails, naming what it could not read.
    let refused: [(&str, &Edit, &str); 6] = [
        (
            "a type without a Rust twin",
            &|h| h.replace("  uint32_t span;", "  uint64_t span;"),
            "uint64_t",
        ),
        (
            "a struct renamed",
            &|h| {
                h.replace(
                    "typedef struct iofwd_output {",
                    "typedef struct iofwd_result {",
                )
            },
            "struct iofwd_result",
        ),
        (
            "a struct gone",
            &|h| {
                h.replace(
                    "typedef struct iofwd_output {",
                    "struct iofwd_output_body {",
                )
            },
            "iofwd_output",
        ),
        (
            "a struct without a Rust name",
            &|h| {
                h.replace(
                    "/* IOFWD_ABI_VERSION as the library",
                    "typedef struct iofwd_span {\n  uint32_t lo;\n} iofwd_span;\n\n\
                     /* IOFWD_ABI_VERSION as the library",
                )
            },
            "struct iofwd_span",
        ),
        (
            "an enumerator without a number",
            &|h| h.replace("IOFWD_BRACE = 1,", "IOFWD_BRACE = IOFWD_PARENTHESIS + 1,"),
            "IOFWD_BRACE",
        ),
        (
            "no version",
            &|h| h.replace("#define IOFWD_ABI_VERSION", "#define IOFWD_ABI_REVISION"),
            "IOFWD_ABI_VERSION",
        ),
    ];
    for (what, edit, named) in refused.iter() {
        let message = abi_written(*edit).expect_err(what);
        assert!(
            message.starts_with("io_forward/abi.h: cannot read") && message.contains(named),
            "{}: {}",
            what,
            message
        );
    }
    // A row of the table that cannot be read is refused, naming it.
    let message = written(&|h| h, &|d| {
        d.replace(
            "IOFWD_DERIVE(SEEK, Seek, seek,",
            "IOFWD_DERIVE(SEEK, Seek seek,",
        )
    })
    .err()
    .expect("a row without a comma");
    assert_eq!(
        message,
        "io_forward/derives.def: cannot read the row of SEEK"
    );
    // So is a row short of a column, or with a string column unquoted.
    for edit in [
        ", \"::std::io::Seek\", \"::std::io::Cursor<::std::vec::Vec<u8>>\", io_traits::kSeek)",
        ", \"\", ::std::io::Seek, \"::std::io::Cursor<::std::vec::Vec<u8>>\", io_traits::kSeek)",
    ] {
        let message = written(&|h| h, &|d| {
            d.replace(
                ", \"\", \"::std::io::Seek\", \"::std::io::Cursor<::std::vec::Vec<u8>>\", io_traits::kSeek)",
                edit,
            )
        })
        .err()
        .expect(edit);
        assert!(
            message.starts_with("io_forward/derives.def: the row of SEEK has not the 8 columns"),
            "{}: {}",
            edit,
            message
        );
    }
}

/// A copy of the headers, edited, and of the file written from them, in a
/// directory of its own: the include directory and the written file.
fn checked_copy(name: &str, edit_abi: &Edit, edit_written: &Edit) -> (PathBuf, PathBuf) {
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR"))
        .join("build-abi")
        .join(name);
    fs::create_dir_all(dir.join("io_forward")).unwrap();
    fs::write(dir.join("io_forward/abi.h"), edit_abi(header("abi.h"))).unwrap();
    fs::write(dir.join("io_forward/derives.def"), header("derives.def")).unwrap();
    let abi = fs::read_to_string(Path::new(SRC).join("abi_generated.rs")).unwrap();
    let path = dir.join("abi_generated.rs");
    fs::write(&path, edit_written(abi)).unwrap();
    (dir, path)
}

#[test]
fn the_build_refuses_files_written_from_other_headers() {
    let crlf: &Edit = &|t| t.replace('\n', "\r\n");
    // (case, edit of abi.h, edit of the written file, refused)
    let cases: [(&str, &Edit, &Edit, bool); 5] = [
        ("as they are", &|h| h, &|w| w, false),
        ("both with CRLF line ends", crlf, crlf, false),
        (
            "a comment of abi.h changed",
            &|h| h.replacen("The C ABI", "The ABI", 1),
            &|w| w,
            true,
        ),
        (
            "a field of abi.h changed",
            &|h| h.replace("  uint32_t span;", "  uint8_t span;"),
            &|w| w,
            true,
        ),
        (
            "the stamp edited",
            &|h| h,
            &|w| w.replacen("hash ", "hash 0", 1),
            true,
        ),
    ];
    for (i, (case, edit_abi, edit_written, refused)) in cases.iter().enumerate() {
        let (include, path) = checked_copy(&format!("check-{}", i), *edit_abi, *edit_written);
        match abi_check::check(&include, std::slice::from_ref(&path)) {
            Ok(_) => assert!(!refused, "{}: not refused", case),
            Err(message) => {
                assert!(refused, "{}: refused: {}", case, message);
                let starts = format!("io-forward: {} was written from another ", path.display());
                assert!(message.starts_with(&starts), "{}: {}", case, message);
                assert!(
                    message.ends_with("; write it again with `cargo run -p io-forward-abi-gen`"),
                    "{}: {}",
                    case,
                    message
                );
            }
        }
    }
    // A derives.def changed is refused as well: the numbers come from it.
    let (include, path) = checked_copy("check-def", &|h| h, &|w| w);
    let def = include.join("io_forward/derives.def");
    fs::write(&def, header("derives.def").replace("Seek,", "Seeks,")).unwrap();
    assert!(abi_check::check(&include, &[path]).is_err());
}

/// The real build script, on a copy of the package whose abi.h changed
/// after the files were written: it fails before it compiles anything,
/// printing the reason alone.
#[test]
fn the_build_script_fails_on_a_header_changed_since() {
    let manifest = Path::new(env!("CARGO_MANIFEST_DIR"));
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("build-abi/script");
    let package = dir.join("package");
    for sub in ["build", "src", "engine/include/io_forward", "out"] {
        fs::create_dir_all(package.join(sub)).unwrap();
    }
    for file in [
        "build.rs",
        "build/abi.rs",
        "build/engine.rs",
        "build/families.rs",
        "src/abi_generated.rs",
        "src/derives_generated.rs",
        "engine/include/io_forward/derives.def",
    ] {
        fs::copy(manifest.join(file), package.join(file)).unwrap();
    }
    let abi_h = header("abi.h").replace("  uint32_t span;", "  uint8_t span;");
    fs::write(package.join("engine/include/io_forward/abi.h"), abi_h).unwrap();
    let script = dir.join("build-script-build");
    let compiled = Command::new(snapshot::rustc())
        .args([
            "--edition=2021",
            "--crate-type=bin",
            "--crate-name=build_script_build",
        ])
        .arg(package.join("build.rs"))
        .arg("-o")
        .arg(&script)
        .output()
        .unwrap();
    assert!(
        compiled.status.success(),
        "{}",
        String::from_utf8_lossy(&compiled.stderr)
    );
    let ran = Command::new(&script)
        .env("CARGO_MANIFEST_DIR", &package)
        .env("OUT_DIR", package.join("out"))
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&ran.stderr);
    assert_eq!(ran.status.code(), Some(1), "{}", stderr);
    assert_eq!(String::from_utf8_lossy(&ran.stdout), "");
    let written = package.join("src/abi_generated.rs");
    let starts = format!(
        "io-forward: {} was written from another ",
        written.display()
    );
    assert!(stderr.starts_with(&starts), "{}", stderr);
    assert!(
        stderr.ends_with("; write it again with `cargo run -p io-forward-abi-gen`\n"),
        "{}",
        stderr
    );
    assert_eq!(stderr.lines().count(), 1, "{}", stderr);
}
