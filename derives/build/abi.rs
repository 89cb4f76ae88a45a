// The C ABI for the Rust side of the bridge, written from the C headers that
// define it (engine/include/io_forward/abi.h and derives.def), so that the
// two sides cannot drift apart: the constants, the structs (`iofwd_token` as
// `RawToken`, `iofwd_output` as `RawOutput`), the functions' declarations,
// the derives' numbers and, for the derive crate, the derives' registration.
// A header this cannot read fails the build. Shared, like engine.rs, by every
// build script whose crate includes src/bridge.rs. Every user compiles this,
// so it is plain loops over words and strings pushed, which compile quickly.
#[allow(dead_code)]
mod abi_rust {
    use std::fs;
    use std::path::Path;

    /// The header's structs: the C name, the Rust name, what the Rust one
    /// derives.
    const STRUCTS: [[&str; 3]; 2] = [
        ["iofwd_token", "RawToken", "#[derive(Clone, Copy)]\n"],
        ["iofwd_output", "RawOutput", ""],
    ];
    const VOID: &str = "::std::os::raw::c_void";

    fn fail(what: &str) -> ! {
        panic!("io_forward/abi.h: cannot read {}", what)
    }

    fn read(path: &Path) -> String {
        match fs::read_to_string(path) {
            Ok(text) => text,
            Err(e) => panic!("cannot read {}: {}", path.display(), e),
        }
    }

    fn write_file(path: &Path, text: &str) {
        if let Err(e) = fs::write(path, text) {
            panic!("cannot write {}: {}", path.display(), e);
        }
    }

    /// Writes `iofwd_abi.rs` into `out_dir` from `include` (the directory
    /// that holds io_forward/): `IOFWD_ABI_VERSION` as a `u32`, every
    /// `IOFWD_NAME = N` enumerator of the header as a `u8`, each derive's
    /// `IOFWD_DERIVE_<ID>` as a `u32`, the structs and the functions.
    pub fn write(include: &Path, out_dir: &Path) {
        let text = read(&include.join("io_forward/abi.h"));
        let words = words(&text);
        let mut rust = String::from("// Written by the build script from io_forward/abi.h.\n");
        // `define IOFWD_ABI_VERSION n`, and `IOFWD_NAME = n` enumerators.
        let mut found = 0;
        for i in 1..words.len() - 2 {
            let (name, value) = (words[i], words[i + 1]);
            if name == "IOFWD_ABI_VERSION" && words[i - 1] == "define" && is_number(value) {
                push(
                    &mut rust,
                    &["const IOFWD_ABI_VERSION: u32 = ", value, ";\n"],
                );
                found += 100;
            } else if name.starts_with("IOFWD_") && value == "=" {
                if !is_number(words[i + 2]) {
                    fail(name);
                }
                push(
                    &mut rust,
                    &[
                        "#[allow(dead_code)]\npub(crate) const ",
                        name,
                        ": u8 = ",
                        words[i + 2],
                        ";\n",
                    ],
                );
                found += 1;
            }
        }
        // The version, and at least four kinds, four delimiters and two
        // spacings.
        if found < 110 {
            fail("enough constants");
        }
        let def = read(&include.join("io_forward/derives.def"));
        for (i, row) in derives(&def).iter().enumerate() {
            let number = format!("{}", i);
            push(
                &mut rust,
                &[
                    "#[allow(dead_code)]\npub(crate) const IOFWD_DERIVE_",
                    row[0],
                    ": u32 = ",
                    &number,
                    ";\n",
                ],
            );
        }

        for [c, name, derives] in STRUCTS {
            push(
                &mut rust,
                &[
                    "/// `",
                    c,
                    "`.\n#[repr(C)]\n",
                    derives,
                    "pub struct ",
                    name,
                    " {\n",
                ],
            );
            let mut i = 0;
            while i + 3 < words.len()
                && !(words[i] == "typedef" && words[i + 2] == c && words[i + 3] == "{")
            {
                i += 1;
            }
            i += 4;
            // `type name ;` up to the closing brace.
            let mut from = i;
            while i < words.len() && words[i] != "}" {
                if words[i] == ";" {
                    push(
                        &mut rust,
                        &[
                            "    ",
                            words[i - 1],
                            ": ",
                            &rust_type(&words[from..i - 1]),
                            ",\n",
                        ],
                    );
                    from = i + 1;
                }
                i += 1;
            }
            if i >= words.len() {
                fail(c);
            }
            rust.push_str("}\n");
        }
        // A function: its type, `iofwd_name`, `(`, its parameters, `)`.
        rust.push_str("#[allow(dead_code)]\nextern \"C\" {\n");
        let mut start = 0;
        let mut functions = 0;
        let mut i = 0;
        while i + 1 < words.len() {
            if words[i] == ";" || words[i] == "{" || words[i] == "}" {
                start = i + 1;
            } else if i > start && words[i].starts_with("iofwd_") && words[i + 1] == "(" {
                functions += 1;
                let ret = rust_type(&words[start..i]);
                push(&mut rust, &["    pub fn ", words[i], "("]);
                let mut from = i + 2;
                let mut sep = "";
                i += 2;
                while i < words.len() && words[from] != ")" {
                    if words[i] == "," || words[i] == ")" {
                        if i - from > 1 || words[from] != "void" {
                            push(
                                &mut rust,
                                &[sep, words[i - 1], ": ", &rust_type(&words[from..i - 1])],
                            );
                            sep = ", ";
                        }
                        from = i + 1;
                        if words[i] == ")" {
                            break;
                        }
                    }
                    i += 1;
                }
                rust.push(')');
                if ret != VOID {
                    push(&mut rust, &[" -> ", &ret]);
                }
                rust.push_str(";\n");
            }
            i += 1;
        }
        rust.push_str("}\n");
        if functions < 4 {
            fail("the functions");
        }
        write_file(&out_dir.join("iofwd_abi.rs"), &rust);
    }

    fn push(out: &mut String, parts: &[&str]) {
        for part in parts {
            out.push_str(part);
        }
    }

    /// The header's words outside comments: identifiers and numbers whole,
    /// any other character alone.
    fn words(text: &str) -> Vec<&str> {
        let b = text.as_bytes();
        let word = |c: u8| c.is_ascii_alphanumeric() || c == b'_';
        let mut words = Vec::new();
        let mut i = 0;
        while i < b.len() {
            let from = i;
            i += 1;
            if b[from] == b'/' && i < b.len() && b[i] == b'*' {
                while i + 1 < b.len() && !(b[i] == b'*' && b[i + 1] == b'/') {
                    i += 1;
                }
                i += 2;
            } else if word(b[from]) {
                while i < b.len() && word(b[i]) {
                    i += 1;
                }
                words.push(&text[from..i]);
            } else if !b[from].is_ascii_whitespace() {
                words.push(&text[from..i]);
            }
        }
        words
    }

    /// A C type of the header, as words, as Rust's: `const char * const *`
    /// is `*const *const u8`.
    fn rust_type(words: &[&str]) -> String {
        let mut rust = String::new();
        let mut is_const = false;
        for &word in words {
            if word == "const" {
                is_const = true;
                continue;
            }
            if word == "*" {
                let pointer = if is_const { "*const " } else { "*mut " };
                rust = String::from(pointer) + &rust;
                is_const = false;
                continue;
            }
            rust = String::from(match word {
                "char" | "uint8_t" => "u8",
                "uint32_t" => "u32",
                "size_t" => "usize",
                "void" => VOID,
                _ if word == STRUCTS[0][0] => STRUCTS[0][1],
                _ if word == STRUCTS[1][0] => STRUCTS[1][1],
                _ => fail(word),
            });
        }
        if rust.is_empty() {
            fail("a declaration without a type");
        }
        rust
    }

    fn is_number(word: &str) -> bool {
        let mut digits = 0;
        for b in word.bytes() {
            if !b.is_ascii_digit() {
                return false;
            }
            digits += 1;
        }
        digits > 0
    }

    /// The rows of io_forward/derives.def (`def`): ID, Name, fn_name, FAMILY,
    /// the words after `IOFWD_DERIVE (`, each before a comma.
    fn derives(def: &str) -> Vec<[&str; 4]> {
        let words = words(def);
        let mut rows = Vec::new();
        for i in 0..words.len() {
            if words[i] == "IOFWD_DERIVE" && i + 9 < words.len() && words[i + 1] == "(" {
                let row = [words[i + 2], words[i + 4], words[i + 6], words[i + 8]];
                if words[i + 3] != ","
                    || words[i + 5] != ","
                    || words[i + 7] != ","
                    || words[i + 9] != ","
                {
                    panic!("io_forward/derives.def: cannot read the row of {}", row[0]);
                }
                rows.push(row);
            }
        }
        if rows.is_empty() {
            panic!("io_forward/derives.def: no derives");
        }
        rows
    }

    /// Writes `iofwd_derives.rs` into `out_dir`: each derive's macro in the
    /// table's order, documented by `src/docs/<fn_name>.md` and running
    /// `derive` (the crate's) with its number; the async families claim the
    /// helper attribute `io_forward`.
    pub fn write_derives(include: &Path, out_dir: &Path) {
        let def = read(&include.join("io_forward/derives.def"));
        let mut rust =
            String::from("// Written by the build script from io_forward/derives.def.\n");
        for [id, name, fn_name, family] in derives(&def) {
            let attributes = if family == "STD" {
                ""
            } else {
                ", attributes(io_forward)"
            };
            push(
                &mut rust,
                &[
                    "#[doc = include_str!(concat!(env!(\"CARGO_MANIFEST_DIR\"), \"/src/docs/",
                    fn_name,
                    ".md\"))]\n#[proc_macro_derive(",
                    name,
                    attributes,
                    ")]\npub fn derive_",
                    fn_name,
                    "(input: TokenStream) -> TokenStream {\n    derive(bridge::IOFWD_DERIVE_",
                    id,
                    ", input)\n}\n",
                ],
            );
        }
        write_file(&out_dir.join("iofwd_derives.rs"), &rust);
    }
}
