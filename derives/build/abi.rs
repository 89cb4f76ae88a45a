// The check that the bridge's side of the C ABI follows the C header. The
// Rust mirror (src/abi_generated.rs: the constants, `RawToken`, `RawOutput`,
// the functions' declarations, the derives' numbers) and the derives'
// registration (src/derives_generated.rs) are written from
// engine/include/io_forward/abi.h and derives.def at development time, by
// the command in `REGENERATE`, and shipped with the crate, so that no user
// compiles the writer. Each records the hash of the two headers it was
// written from; a build whose headers hash otherwise fails here, so that an
// edited abi.h never meets a stale mirror. Shared by every build script
// whose crate includes src/bridge.rs.
pub mod abi_check {
    use std::fs;
    use std::path::{Path, PathBuf};

    /// Writes the generated files again from the headers; run in the repository.
    pub const REGENERATE: &str = "cargo run -p io-forward-abi-gen";

    /// FNV-1a (64 bits) of abi.h, then derives.def. Carriage returns are
    /// skipped, so a checkout with CRLF line ends hashes as the repository.
    pub fn inputs_hash(abi_h: &[u8], derives_def: &[u8]) -> u64 {
        // Plain loops: every user compiles this.
        fn add(mut hash: u64, bytes: &[u8]) -> u64 {
            for &b in bytes {
                if b != b'\r' {
                    hash = (hash ^ b as u64).wrapping_mul(0x0100_0000_01b3);
                }
            }
            hash
        }
        add(add(add(0xcbf2_9ce4_8422_2325, abi_h), &[0]), derives_def)
    }

    /// The line by which a written file records the headers' hash.
    pub fn stamp(hash: u64) -> String {
        format!("// Stamp: abi.h and derives.def hash {:016x}.", hash)
    }

    fn read(path: &Path) -> Result<String, String> {
        match fs::read_to_string(path) {
            Ok(text) => Ok(text),
            Err(e) => Err(format!("io-forward: cannot read {}: {}", path.display(), e)),
        }
    }

    /// Whether a line of `text`, ended by "\n", "\r\n" or the end, is
    /// `line`: a loop rather than `str::lines`, whose iterator every build
    /// script would compile for this alone.
    fn has_line(text: &str, line: &str) -> bool {
        let (text, line) = (text.as_bytes(), line.as_bytes());
        let mut start = 0;
        while start < text.len() {
            let mut end = start;
            while end < text.len() && text[end] != b'\n' {
                end += 1;
            }
            let mut stop = end;
            if end < text.len() && stop > start && text[stop - 1] == b'\r' {
                stop -= 1;
            }
            if &text[start..stop] == line {
                return true;
            }
            start = end + 1;
        }
        false
    }

    /// derives.def's text when every file of `written` carries the stamp of
    /// abi.h and derives.def in `include/io_forward`; otherwise why not,
    /// naming the stale file and the command that writes it again.
    pub fn check(include: &Path, written: &[PathBuf]) -> Result<String, String> {
        let abi_h = include.join("io_forward/abi.h");
        let def = read(&include.join("io_forward/derives.def"))?;
        let hash = inputs_hash(read(&abi_h)?.as_bytes(), def.as_bytes());
        let stamp = stamp(hash);
        for path in written {
            let text = read(path)?;
            if !has_line(&text, &stamp) {
                return Err(format!(
                    "io-forward: {} was written from another {} or derives.def \
                     (theirs hash {:016x}); write it again with `{}`",
                    path.display(),
                    abi_h.display(),
                    hash,
                    REGENERATE
                ));
            }
        }
        Ok(def)
    }
}
