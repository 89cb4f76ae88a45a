// Builds the C++ engine's core, with the derives' C entry points, into one
// static archive that the proc macro links.
use std::path::PathBuf;

include!("build/abi.rs");
include!("build/engine.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    // `engine` is a symlink to the repository's engine/ in the source tree
    // and a plain directory in the packaged crate.
    let engine = root.join("engine");
    // Every .cpp of engine/core, with its headers there and in
    // engine/include.
    let dirs = [engine.join("core"), engine.join("include")];
    // The Rust half of the bridge reads the ABI's constants from OUT_DIR.
    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("set by cargo"));
    abi_constants::write(&engine.join("include/io_forward/abi.h"), &out_dir);
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources: &dirs[..1],
        include_dirs: &dirs,
    });
}
