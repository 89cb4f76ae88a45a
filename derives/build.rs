// Builds the C++ engine and its C entry points into one static archive that
// the proc macro links, and writes the bridge's side of the C ABI and the
// derives' registration from the engine's headers.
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
    // The Rust half of the bridge reads the ABI from OUT_DIR, and lib.rs the
    // derives' registration.
    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("set by cargo"));
    abi_rust::write(&dirs[1], &out_dir);
    abi_rust::write_derives(&dirs[1], &out_dir);
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources: &dirs[..1],
        include_dirs: &dirs,
    });
}
