// Builds the C++ engine and the four derives' C entry points into one static
// archive that the proc macro links.
use std::path::PathBuf;

include!("build/abi.rs");
include!("build/engine.rs");
include!("build/layout.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let (sources, exclude, include_dirs) = derive_engine(&root);
    // The Rust half of the bridge reads the ABI's constants from OUT_DIR.
    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("set by cargo"));
    abi_constants::write(&root.join("engine/include/io_forward/abi.h"), &out_dir);
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources: &sources,
        exclude: &exclude,
        include_dirs: &include_dirs,
        build_files: &[
            root.join("build.rs"),
            root.join("build").join("abi.rs"),
            root.join("build").join("engine.rs"),
            root.join("build").join("layout.rs"),
        ],
    });
}
