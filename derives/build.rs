// Builds the C++ engine and its C entry points into one static archive that
// the proc macro links, after checking that the bridge's side of the C ABI
// and the derives' registration (src/*_generated.rs) were written from the
// engine's headers as they are. Only the families whose cargo features are
// on are compiled: the section of features of derives.def names them.
use std::path::PathBuf;

include!("build/abi.rs");
include!("build/engine.rs");
include!("build/families.rs");

/// The async step's sources in engine/core, which every async family needs
/// and the std derives do not: left out when no async feature is on.
const ASYNC_SOURCES: [&str; 6] = [
    "async_traits.cpp",
    "crate_path.cpp",
    "ident_chars.cpp",
    "ident_chars_table.cpp",
    "pinned.cpp",
    "projection.cpp",
];

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    // `engine` is a symlink to the repository's engine/ in the source tree
    // and a plain directory in the packaged crate.
    let engine = root.join("engine");
    // Every .cpp of engine/core that the features need, with its headers
    // there and in engine/include.
    let dirs = [engine.join("core"), engine.join("include")];
    let written = [
        root.join("src/abi_generated.rs"),
        root.join("src/derives_generated.rs"),
    ];
    let def = match abi_check::check(&dirs[1], &written) {
        Ok(def) => def,
        Err(message) => {
            eprintln!("{}", message);
            std::process::exit(1);
        }
    };
    let built = families::built(&def, &|name| std::env::var_os(name).is_some());
    // Trait forwarding (the `forward` feature, engine/forward) reads the
    // marker of `#[io_forward::pinned]` with the async step's sources; its
    // own include the core's headers as "../core/…".
    let forward = std::env::var_os("CARGO_FEATURE_FORWARD").is_some();
    let skip: &[&str] = if built.any_async || forward {
        &[]
    } else {
        &ASYNC_SOURCES
    };
    let with_forward = [dirs[0].clone(), engine.join("forward")];
    let sources: &[PathBuf] = if forward { &with_forward } else { &dirs[..1] };
    // Exits with the reason alone when the engine does not build.
    engine_build::build(&engine_build::Library {
        name: "iofwd_engine",
        sources,
        include_dirs: &dirs,
        skip,
        defines: &built.defines,
        derives: built.derives,
    });
    // The headers are watched with engine/include.
    for path in &written {
        println!("cargo:rerun-if-changed={}", path.display());
    }
}
