// Builds the C++ engine and its C entry points into one static archive that
// the proc macro links, after checking that the bridge's side of the C ABI
// and the derives' registration (src/*_generated.rs) were written from the
// engine's headers as they are.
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
    let written = [
        root.join("src/abi_generated.rs"),
        root.join("src/derives_generated.rs"),
    ];
    if let Err(message) = abi_check::check(&dirs[1], &written) {
        eprintln!("{}", message);
        std::process::exit(1);
    }
    // The `forward` feature adds trait forwarding (engine/forward), whose
    // sources include the core's headers as "../core/…".
    let forward = [dirs[0].clone(), engine.join("forward")];
    let sources: &[PathBuf] = if std::env::var_os("CARGO_FEATURE_FORWARD").is_some() {
        &forward
    } else {
        &dirs[..1]
    };
    // Exits with the reason alone when the engine does not build.
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources,
        include_dirs: &dirs,
    });
    // The headers are watched with engine/include.
    for path in &written {
        println!("cargo:rerun-if-changed={}", path.display());
    }
}
