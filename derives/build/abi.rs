// The ABI's constants for the Rust side of the bridge, written from the C
// header that defines them (engine/include/io_forward/abi.h), so that the
// two cannot drift apart. Shared, like engine.rs, by every build script whose
// crate includes src/bridge.rs.
#[allow(dead_code)]
mod abi_constants {
    use std::fs;
    use std::path::Path;

    /// Writes `iofwd_abi.rs` into `out_dir`: `IOFWD_ABI_VERSION` as a `u32`
    /// and every `IOFWD_NAME = N` enumerator of the header as a `u8`.
    pub fn write(header: &Path, out_dir: &Path) {
        let text = fs::read_to_string(header)
            .unwrap_or_else(|e| panic!("cannot read {}: {}", header.display(), e));
        let mut rust = String::from("// Written by the build script from io_forward/abi.h.\n");
        let mut found = 0;
        for line in text.lines() {
            let line = line.trim();
            if let Some(version) = line.strip_prefix("#define IOFWD_ABI_VERSION ") {
                rust.push_str(&format!("const IOFWD_ABI_VERSION: u32 = {};\n", version.trim()));
                found += 1;
                continue;
            }
            let (name, value) = match line.split_once(" = ") {
                Some(pair) if pair.0.starts_with("IOFWD_") => pair,
                _ => continue,
            };
            let digits: String = value.chars().take_while(|c| c.is_ascii_digit()).collect();
            if digits.is_empty() {
                panic!("{}: cannot read `{}`", header.display(), line);
            }
            rust.push_str(&format!("#[allow(dead_code)]\npub(crate) const {}: u8 = {};\n", name, digits));
            found += 1;
        }
        // At least the version, four kinds, four delimiters and two spacings.
        if found < 11 || !rust.contains("IOFWD_ABI_VERSION") {
            panic!("{}: found {} ABI constants, expected more", header.display(), found);
        }
        let path = out_dir.join("iofwd_abi.rs");
        fs::write(&path, rust).unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
    }
}
