//! Writes derives/src/abi_generated.rs, derives/src/derives_generated.rs and
//! the crate docs' table of derives, derives/src/derives_generated.md, from
//! engine/include/io_forward/abi.h and derives.def, after a change to
//! either: the derive crate's build fails, naming this command, until the
//! two Rust files are written again. derives/tests/build_abi.rs checks that the files
//! checked in are what this writes.

use std::fs;
use std::path::Path;
use std::process::ExitCode;

include!("../../../derives/build/abi.rs");
include!("generate.rs");

fn main() -> ExitCode {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let headers = root.join("engine/include/io_forward");
    let read = |name: &str| {
        let path = headers.join(name);
        fs::read_to_string(&path).map_err(|e| format!("cannot read {}: {}", path.display(), e))
    };
    let written = read("abi.h")
        .and_then(|abi_h| Ok((abi_h, read("derives.def")?)))
        .and_then(|(abi_h, def)| abi_gen::generate(&abi_h, &def));
    let generated = match written {
        Ok(generated) => generated,
        Err(message) => {
            eprintln!("io-forward-abi-gen: {}", message);
            return ExitCode::FAILURE;
        }
    };
    let src = root.join("derives/src");
    for (name, text) in generated.files() {
        let path = src.join(name);
        if fs::read_to_string(&path).ok().as_deref() == Some(text) {
            continue;
        }
        if let Err(e) = fs::write(&path, text) {
            eprintln!("io-forward-abi-gen: cannot write {}: {}", path.display(), e);
            return ExitCode::FAILURE;
        }
        println!("wrote derives/src/{}", name);
    }
    ExitCode::SUCCESS
}
