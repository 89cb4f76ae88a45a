// Links the same engine core the io-forward derives use, and the text tools
// beside it: the front end here is Rust text handed to the engine's text
// entry point, so no C++ of its own.
use std::path::PathBuf;

include!("../../derives/build/abi.rs");
include!("../../derives/build/engine.rs");
include!("../../derives/build/families.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let engine = root.join("../../engine");
    // The bridge, included from the derive crate, includes its side of the
    // ABI, which must follow the headers.
    let abi = root.join("../../derives/src/abi_generated.rs");
    let def = match abi_check::check(&engine.join("include"), std::slice::from_ref(&abi)) {
        Ok(def) => def,
        Err(message) => {
            eprintln!("{}", message);
            std::process::exit(1);
        }
    };
    // Every family: the text entry point's tests reach the whole core.
    let built = families::built(&def, &|_| true);
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine_for_tests",
        sources: &[engine.join("core"), engine.join("text")],
        // The text tools include the core's headers as "core/…" and their
        // own as "text/…".
        include_dirs: &[engine.clone(), engine.join("include")],
        skip: &[],
        defines: &built.defines,
        derives: built.derives,
    });
    // Only once the engine built: a failure prints its reason alone.
    println!("cargo:rerun-if-changed={}", abi.display());
}
