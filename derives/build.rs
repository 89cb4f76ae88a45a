// Builds the C++ engine and the four derives' C entry points into one static
// archive that the proc macro links.
use std::path::PathBuf;

include!("build/engine.rs");

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    // `engine` is a symlink to the repository's engine/ in the source tree and a
    // plain directory in the packaged crate.
    let engine = root.join("engine");
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources: &[
            engine_build::Sources {
                dir: engine.join("src"),
                recursive: true,
            },
            engine_build::Sources {
                dir: root.join("src"),
                recursive: false,
            },
        ],
        include_dirs: &[engine.join("src"), engine.join("include"), root.join("src")],
        build_files: &[root.join("build.rs"), root.join("build").join("engine.rs")],
    });
}
