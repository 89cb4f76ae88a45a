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
        // The derives hand the engine their traits as tokens, never as text:
        // the text entry point and the lexer behind it are a tenth of the C++
        // to compile and would go unused.
        exclude: &[
            engine.join("src/bridge/derive_trait_entry.cpp"),
            engine.join("src/lib/derive_from_text.cpp"),
            engine.join("src/tokens/lexer.cpp"),
            engine.join("src/tokens/literal_check.cpp"),
            engine.join("src/tokens/unicode.cpp"),
            engine.join("src/tokens/unicode_tables.cpp"),
        ],
        include_dirs: &[engine.join("src"), engine.join("include"), root.join("src")],
        build_files: &[root.join("build.rs"), root.join("build").join("engine.rs")],
    });
}
