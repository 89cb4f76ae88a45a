// Which C++ files make up the derives' engine. Included by the derive
// crate's build script and by the tests that build the engine as it does.

/// Source trees, excluded files and include directories.
type Layout = (
    Vec<engine_build::Sources>,
    Vec<std::path::PathBuf>,
    Vec<std::path::PathBuf>,
);

/// The engine the derives link, for the crate at `root` (the directory of
/// its Cargo.toml): every `.cpp` of engine/core, with its headers there and
/// in engine/include. `engine` is a symlink to the repository's engine/ in
/// the source tree and a plain directory in the packaged crate.
fn derive_engine(root: &std::path::Path) -> Layout {
    let engine = root.join("engine");
    let core = engine.join("core");
    let sources = vec![engine_build::Sources {
        dir: core.clone(),
        recursive: false,
    }];
    (sources, Vec::new(), vec![core, engine.join("include")])
}
