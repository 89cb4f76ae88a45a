// The C ABI for the Rust side of the bridge, written from the C headers that
// define it (engine/include/io_forward/abi.h and derives.def), so that the
// two sides cannot drift apart: the constants, the structs (`iofwd_token` as
// `RawToken`, `iofwd_output` as `RawOutput`), the functions' declarations,
// the derives' numbers and, for the derive crate, the derives' registration.
// A header this cannot read fails the build. Shared, like engine.rs, by every
// build script whose crate includes src/bridge.rs.
#[allow(dead_code)]
mod abi_rust {
    use std::fs;
    use std::path::Path;

    /// The Rust names of the header's structs, and what each derives.
    const STRUCTS: [(&str, &str, &str); 2] = [
        ("iofwd_token", "RawToken", "#[derive(Clone, Copy)]\n"),
        ("iofwd_output", "RawOutput", ""),
    ];

    fn fail(what: &str) -> ! {
        panic!("io_forward/abi.h: {}", what)
    }

    fn read(path: &Path) -> String {
        fs::read_to_string(path).unwrap_or_else(|e| panic!("cannot read {}: {}", path.display(), e))
    }

    fn write_file(path: &Path, text: &str) {
        fs::write(path, text).unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
    }

    /// Writes `iofwd_abi.rs` into `out_dir` from `include` (the directory
    /// that holds io_forward/): `IOFWD_ABI_VERSION` as a `u32`, every
    /// `IOFWD_NAME = N` enumerator of the header as a `u8`, each derive's
    /// `IOFWD_DERIVE_<ID>` as a `u32`, the structs and the functions.
    pub fn write(include: &Path, out_dir: &Path) {
        let text = read(&include.join("io_forward/abi.h"));
        let mut rust = String::from("// Written by the build script from io_forward/abi.h.\n");
        let mut found = 0;
        for line in text.lines() {
            let line = line.trim();
            if let Some(version) = line.strip_prefix("#define IOFWD_ABI_VERSION ") {
                rust += &format!("const IOFWD_ABI_VERSION: u32 = {};\n", version.trim());
                found += 1;
                continue;
            }
            let (name, value) = match line.split_once(" = ") {
                Some(pair) if pair.0.starts_with("IOFWD_") => pair,
                _ => continue,
            };
            let digits: String = value.chars().take_while(|c| c.is_ascii_digit()).collect();
            if digits.is_empty() {
                fail(&format!("cannot read `{}`", line));
            }
            rust += &format!(
                "#[allow(dead_code)]\npub(crate) const {}: u8 = {};\n",
                name, digits
            );
            found += 1;
        }
        // At least the version, four kinds, four delimiters and two spacings.
        if found < 11 || !rust.contains("IOFWD_ABI_VERSION") {
            fail(&format!("found {} ABI constants, expected more", found));
        }
        for (i, row) in derives(include).iter().enumerate() {
            rust += &format!(
                "#[allow(dead_code)]\npub(crate) const IOFWD_DERIVE_{}: u32 = {};\n",
                row[0], i
            );
        }

        // Declarations, without comments: `type name;` fields, `ret f(args);`
        // functions.
        let mut code = String::new();
        let mut rest = text.as_str();
        while let Some(start) = rest.find("/*") {
            code += &rest[..start];
            let end = rest[start..]
                .find("*/")
                .unwrap_or_else(|| fail("unclosed comment"));
            rest = &rest[start + end + 2..];
        }
        code += rest;
        for (c, name, derives) in STRUCTS {
            let open = format!("typedef struct {} {{", c);
            let body = code.split(&open).nth(1).and_then(|b| b.split('}').next());
            let body = body.unwrap_or_else(|| fail(&format!("no `{}`", open)));
            rust += &format!(
                "/// `{}`.\n#[repr(C)]\n{}pub struct {} {{\n",
                c, derives, name
            );
            for field in body.split(';').map(str::trim).filter(|f| !f.is_empty()) {
                let (ty, field) = declaration(field);
                rust += &format!("    {}: {},\n", field, ty);
            }
            rust += "}\n";
        }
        rust += "#[allow(dead_code)]\nextern \"C\" {\n";
        // A function starts a line: its type, then `iofwd_name(`.
        for piece in code.split(';') {
            let starts = |l: &&str| {
                let mut words = l.split_whitespace();
                !l.starts_with(' ')
                    && words.next().is_some()
                    && words
                        .next()
                        .map_or(false, |w| w.starts_with("iofwd_") && w.contains('('))
            };
            let signature = match piece.lines().rev().find(starts) {
                Some(line) => &piece[piece.rfind(line).unwrap()..],
                None => continue,
            };
            let (head, args) = signature.split_once('(').unwrap_or_else(|| fail(signature));
            let (ret, name) = declaration(head);
            let args: Vec<String> = args
                .trim_end_matches(')')
                .split(',')
                .map(str::trim)
                .filter(|a| *a != "void")
                .map(|a| {
                    let (ty, arg) = declaration(a);
                    format!("{}: {}", arg, ty)
                })
                .collect();
            let ret = if ret == VOID {
                String::new()
            } else {
                format!(" -> {}", ret)
            };
            rust += &format!("    pub fn {}({}){};\n", name, args.join(", "), ret);
        }
        rust += "}\n";
        if !rust.contains("pub fn iofwd_output_free(") {
            fail("no functions found");
        }
        write_file(&out_dir.join("iofwd_abi.rs"), &rust);
    }

    /// `type name` as the Rust type and the name.
    fn declaration(c: &str) -> (String, &str) {
        let c = c.trim();
        let split = c
            .rfind(|ch: char| !(ch.is_ascii_alphanumeric() || ch == '_'))
            .unwrap_or_else(|| fail(c));
        (rust_type(&c[..=split]), &c[split + 1..])
    }

    const VOID: &str = "::std::os::raw::c_void";

    /// A C type of the header as Rust's: `const char* const*` is `*const *const u8`.
    fn rust_type(c: &str) -> String {
        let c = c.trim();
        if let Some(pointee) = c.strip_suffix('*') {
            let pointee = pointee.trim();
            let (is_const, pointee) = match (
                pointee.strip_prefix("const "),
                pointee.strip_suffix(" const"),
            ) {
                (_, Some(p)) | (Some(p), None) => (true, p),
                (None, None) => (false, pointee),
            };
            return format!(
                "*{} {}",
                if is_const { "const" } else { "mut" },
                rust_type(pointee)
            );
        }
        let rust = match c {
            "char" | "uint8_t" => "u8",
            "uint32_t" => "u32",
            "size_t" => "usize",
            "void" => VOID,
            _ => match STRUCTS.iter().find(|s| s.0 == c) {
                Some(s) => s.1,
                None => fail(&format!("no Rust type for `{}`", c)),
            },
        };
        rust.to_string()
    }

    /// The rows of io_forward/derives.def: ID, Name, fn_name, FAMILY.
    fn derives(include: &Path) -> Vec<Vec<String>> {
        let path = include.join("io_forward/derives.def");
        let rows: Vec<Vec<String>> = read(&path)
            .lines()
            .filter_map(|l| l.strip_prefix("IOFWD_DERIVE(")?.strip_suffix(')'))
            .map(|row| {
                row.split(", ")
                    .take(4)
                    .map(String::from)
                    .collect::<Vec<_>>()
            })
            .collect();
        if rows.is_empty() || rows.iter().any(|r| r.len() < 4) {
            panic!("{}: cannot read the derives", path.display());
        }
        rows
    }

    /// Writes `iofwd_derives.rs` into `out_dir`: each derive's macro in the
    /// table's order, documented by `src/docs/<fn_name>.md` and running
    /// `derive` (the crate's) with its number; the async families claim the
    /// helper attribute `io_forward`.
    pub fn write_derives(include: &Path, out_dir: &Path) {
        let mut rust =
            String::from("// Written by the build script from io_forward/derives.def.\n");
        for row in derives(include) {
            let attributes = if row[3] == "STD" {
                ""
            } else {
                ", attributes(io_forward)"
            };
            rust += &format!(
                "#[doc = include_str!(concat!(env!(\"CARGO_MANIFEST_DIR\"), \"/src/docs/{fn_name}.md\"))]\n\
                 #[proc_macro_derive({name}{attributes})]\n\
                 pub fn derive_{fn_name}(input: TokenStream) -> TokenStream {{\n    \
                 derive(bridge::IOFWD_DERIVE_{id}, input)\n}}\n",
                id = row[0],
                name = row[1],
                fn_name = row[2],
                attributes = attributes,
            );
        }
        write_file(&out_dir.join("iofwd_derives.rs"), &rust);
    }
}
