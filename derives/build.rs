// Builds the C++ engine and the four derives' C entry points into one static
// archive that the proc macro links.
use std::path::PathBuf;

include!("build/engine.rs");
include!("build/layout.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let (sources, exclude, include_dirs) = derive_engine(&root);
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources: &sources,
        exclude: &exclude,
        include_dirs: &include_dirs,
        build_files: &[
            root.join("build.rs"),
            root.join("build").join("engine.rs"),
            root.join("build").join("layout.rs"),
        ],
    });
}
