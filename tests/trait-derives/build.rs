// Links the same engine the io-forward derives use; the front end here is
// Rust text handed to the engine's generic entry point, so no C++ of its own.
use std::path::PathBuf;

include!("../../derives/build/engine.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let engine = root.join("../../engine");
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine_for_tests",
        sources: &[engine_build::Sources {
            dir: engine.join("src"),
            recursive: true,
        }],
        // All of it: this front end hands the engine its traits as text.
        exclude: &[],
        include_dirs: &[engine.join("src"), engine.join("include")],
        build_files: &[
            root.join("build.rs"),
            root.join("../../derives/build/engine.rs"),
        ],
    });
}
