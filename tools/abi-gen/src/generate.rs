// The writer of the Rust side of the C ABI, from the headers that define it
// (engine/include/io_forward/abi.h and derives.def), so that the two sides
// cannot drift apart: the constants, the structs (`iofwd_token` as
// `RawToken`, `iofwd_output` as `RawOutput`), the functions' declarations and
// the derives' numbers; the derive crate's registration, one function per
// derive; and the crate docs' table of derives. A header this cannot mirror
// is an error naming what it could not read. Its output is checked in, the
// Rust files stamped with the headers' hash, which every build checks (derives/build/abi.rs, `abi_check`); this runs
// only at development time, so it may be written for clarity, not for the
// speed of its own compile. Needs `abi_check` at the crate root.
pub mod abi_gen {
    use crate::abi_check;

    /// The header's structs, by C name: the Rust name and what the Rust one
    /// derives. A struct of the header that is not here is an error.
    const STRUCTS: [(&str, &str, &str); 2] = [
        ("iofwd_token", "RawToken", "#[derive(Clone, Copy)]\n"),
        ("iofwd_output", "RawOutput", ""),
    ];
    const VOID: &str = "::std::os::raw::c_void";

    /// The three files, as they are checked in under derives/src.
    pub struct Generated {
        /// abi_generated.rs, which src/bridge.rs includes.
        pub abi: String,
        /// derives_generated.rs, which src/lib.rs includes.
        pub derives: String,
        /// derives_generated.md, the crate docs' table of derives.
        pub table: String,
    }

    impl Generated {
        /// Each file's name under derives/src, with its text.
        pub fn files(&self) -> [(&'static str, &str); 3] {
            [
                ("abi_generated.rs", &self.abi),
                ("derives_generated.rs", &self.derives),
                ("derives_generated.md", &self.table),
            ]
        }
    }

    fn cannot(what: &str) -> String {
        format!("io_forward/abi.h: cannot read {}", what)
    }

    /// The three files from the texts of abi.h and derives.def.
    pub fn generate(abi_h: &str, derives_def: &str) -> Result<Generated, String> {
        let words = words(abi_h);
        let rows = derives(derives_def)?;
        let columns = row_columns(derives_def)?;
        let stamp = abi_check::stamp(abi_check::inputs_hash(
            abi_h.as_bytes(),
            derives_def.as_bytes(),
        ));
        let head = |what: &str| {
            format!(
                "// Written from engine/include/io_forward/abi.h and derives.def by\n\
                 // `{}`: {}.\n\
                 // Do not edit: the build checks the stamp against the headers.\n{}\n",
                abi_check::REGENERATE,
                what,
                stamp
            )
        };
        let mut abi = head("the bridge's side of the C ABI");
        constants(&words, &rows, &mut abi)?;
        structs(&words, &mut abi)?;
        functions(&words, &mut abi)?;
        let mut registration = head("the derives' registration");
        let features = families(derives_def, &rows)?;
        register(&rows, &features, &mut registration);
        let mut table = format!(
            "<!-- Written from engine/include/io_forward/derives.def by `{}`:\n\
             the crate docs' table of derives. Do not edit. -->\n",
            abi_check::REGENERATE
        );
        derives_table(&columns, &features, &mut table);
        Ok(Generated {
            abi,
            derives: registration,
            table,
        })
    }

    /// The crate docs' table: each derive, the trait it implements, its
    /// platform and the feature it needs. A family's trait path starts at
    /// `$0`, its crate's path, which by default is the crate its feature is
    /// named after (`futures-io`, `::futures_io`).
    fn derives_table(rows: &[Vec<&str>], features: &[[&str; 2]], md: &mut String) {
        md.push_str(
            "| derive | implements | platform | feature |\n\
             | ------ | ---------- | -------- | ------- |\n",
        );
        let unquoted = |c: &str| c[1..c.len() - 1].to_string();
        for row in rows {
            let (name, family, cfg, path) = (row[1], row[3], unquoted(row[4]), unquoted(row[5]));
            let (path, feature) = match family_cfg(family, features) {
                None => (path, "(none)".to_string()),
                Some(feature) => (
                    path.replace("$0", &format!("::{}", feature.replace('-', "_"))),
                    format!("`{}`", feature),
                ),
            };
            let platform = if cfg.is_empty() {
                "any".to_string()
            } else {
                format!("`cfg({})`", cfg)
            };
            md.push_str(&format!(
                "| [`{name}`](derive@{name}) | `{path}` | {platform} | {feature} |\n",
                name = name,
                path = path,
                platform = platform,
                feature = feature
            ));
        }
    }

    /// The cfg under which a family's code is registered: its feature's, or
    /// none for STD, which is always built.
    fn family_cfg<'a>(family: &str, features: &[[&'a str; 2]]) -> Option<&'a str> {
        features.iter().find(|f| f[0] == family).map(|f| f[1])
    }

    /// The derives' registration: each derive of a family that has a feature
    /// twice, under `cfg(feature)` the real one and under its negation one
    /// that answers with the error naming the feature; then the `pinned`
    /// attribute, which comes with any of the features, the same way. The
    /// error is src/feature_off.rs's, which src/lib.rs declares.
    fn register(rows: &[[&str; 4]], features: &[[&str; 2]], rust: &mut String) {
        for &[id, name, fn_name, family] in rows {
            let (attributes, feature) = match family_cfg(family, features) {
                None => ("", None),
                Some(feature) => (", attributes(io_forward)", Some(feature)),
            };
            let head = format!(
                "#[doc = include_str!(\"docs/{fn_name}.md\")]\n{needs}\
                 #[proc_macro_derive({name}{attributes})]\n\
                 pub fn derive_{fn_name}",
                fn_name = fn_name,
                needs = feature.map(needs_feature).unwrap_or_default(),
                name = name,
                attributes = attributes,
            );
            let feature = match feature {
                None => {
                    rust.push_str(&format!(
                        "{}(input: TokenStream) -> TokenStream {{\n    \
                         derive(bridge::IOFWD_DERIVE_{}, input)\n}}\n",
                        head, id
                    ));
                    continue;
                }
                Some(feature) => feature,
            };
            rust.push_str(&format!(
                "#[cfg(feature = \"{feature}\")]\n\
                 {head}(input: TokenStream) -> TokenStream {{\n    \
                 derive(bridge::IOFWD_DERIVE_{id}, input)\n}}\n\
                 #[cfg(not(feature = \"{feature}\"))]\n\
                 {head}(_: TokenStream) -> TokenStream {{\n    \
                 feature_off::error(\"`{name}`\", \"`{feature}`\", \"{feature}\")\n}}\n",
                feature = feature,
                head = head,
                id = id,
                name = name,
            ));
        }
        let each: Vec<String> = features
            .iter()
            .map(|f| format!("feature = \"{}\"", f[1]))
            .collect();
        let any = format!("any({})", each.join(", "));
        let named: Vec<String> = features.iter().map(|f| format!("`{}`", f[1])).collect();
        let pinned_head = format!(
            "#[doc = include_str!(\"pinned.md\")]\n\
             #[doc = \"\"]\n\
             #[doc = \"Needs the cargo feature {} (see [the table of features](crate#features)).\"]\n\
             #[cfg_attr(docsrs, doc(cfg({})))]\n\
             #[proc_macro_attribute]\n\
             pub fn pinned",
            one_of(&named),
            any
        );
        rust.push_str(&format!(
            "#[cfg({any})]\n\
             {pinned_head}(args: TokenStream, item: TokenStream) -> TokenStream {{\n    \
             // SAFETY: as for `derive`; the one array holds both streams.\n    \
             bridge::expand_attribute(args, item, &mut |tokens, args_len, len, out| unsafe {{\n        \
             bridge::iofwd_attribute_pinned(tokens, args_len, len, out)\n    \
             }})\n}}\n\
             // The item stays, so that its own derives run and nothing it\n\
             // defines goes missing.\n\
             #[cfg(not({any}))]\n\
             {pinned_head}(_: TokenStream, item: TokenStream) -> TokenStream {{\n    \
             let mut out = feature_off::error(\"`#[io_forward::pinned]`\", \"{one_of}\", \"{first}\");\n    \
             out.extend(item);\n    \
             out\n}}\n",
            any = any,
            pinned_head = pinned_head,
            one_of = one_of(&named),
            first = features[0][1],
        ));
    }

    /// The doc lines that name a derive's feature, for docs.rs as well.
    fn needs_feature(feature: &str) -> String {
        format!(
            "#[doc = \"\"]\n\
             #[doc = \"Needs the cargo feature `{feature}` (see [the table of features](crate#features)).\"]\n\
             #[cfg_attr(docsrs, doc(cfg(feature = \"{feature}\")))]\n",
            feature = feature
        )
    }

    /// "`a`", "`a` or `b`", "`a`, `b` or `c`".
    fn one_of(named: &[String]) -> String {
        match named.split_last() {
            Some((last, [])) => last.clone(),
            Some((last, rest)) => format!("{} or {}", rest.join(", "), last),
            None => String::new(),
        }
    }

    /// derives.def's section of features: each `IOFWD_FAMILY(FAMILY,
    /// "feature")`, as the family and the feature. Every family of a row but
    /// STD has one line, and every line's family has a row; a family may be
    /// named once.
    fn families<'a>(def: &'a str, rows: &[[&str; 4]]) -> Result<Vec<[&'a str; 2]>, String> {
        let err = |what: String| Err(format!("io_forward/derives.def: {}", what));
        let lines: Vec<&str> = def
            .lines()
            .map(str::trim)
            .filter(|l| l.starts_with("IOFWD_FAMILY("))
            .collect();
        let mut families: Vec<[&str; 2]> = Vec::new();
        for line in lines {
            let inner = line["IOFWD_FAMILY(".len()..].strip_suffix(')');
            let parsed = inner.and_then(|inner| {
                let (family, feature) = inner.split_once(',')?;
                let feature = feature.trim().strip_prefix('"')?.strip_suffix('"')?;
                let valid = |b: u8| b.is_ascii_lowercase() || b.is_ascii_digit() || b == b'-';
                let family = family.trim();
                if family.is_empty() || feature.is_empty() || !feature.bytes().all(valid) {
                    return None;
                }
                Some([family, feature])
            });
            let family = match parsed {
                Some(family) => family,
                None => return err(format!("cannot read the feature line `{}`", line)),
            };
            if family[0] == "STD" {
                return err("STD has no feature: its derives are always built".to_string());
            }
            if families.iter().any(|f| f[0] == family[0] || f[1] == family[1]) {
                return err(format!("{} or its feature is named twice", family[0]));
            }
            if !rows.iter().any(|r| r[3] == family[0]) {
                return err(format!("the feature of {}, which no derive has", family[0]));
            }
            families.push(family);
        }
        for row in rows {
            if row[3] != "STD" && !families.iter().any(|f| f[0] == row[3]) {
                return err(format!("the family {} of {} has no feature", row[3], row[1]));
            }
        }
        if families.is_empty() {
            return err("no features: the async families each need one".to_string());
        }
        Ok(families)
    }

    /// `IOFWD_ABI_VERSION` as a `u32`, every `IOFWD_NAME = N` enumerator as a
    /// `u8`, every other `#define IOFWD_NAME 0x…u` as a `u32`, and each
    /// derive's `IOFWD_DERIVE_<ID>` as a `u32`.
    fn constants(words: &[&str], rows: &[[&str; 4]], rust: &mut String) -> Result<(), String> {
        let mut version = false;
        let mut enumerators = 0;
        for i in 1..words.len().saturating_sub(2) {
            let (name, next) = (words[i], words[i + 1]);
            if name == "IOFWD_ABI_VERSION" && words[i - 1] == "define" && is_number(next) {
                rust.push_str(&format!("const IOFWD_ABI_VERSION: u32 = {};\n", next));
                version = true;
            } else if name.starts_with("IOFWD_") && words[i - 1] == "define" && next.starts_with("0x")
            {
                // A bit of a 32-bit field, written `0x…u`.
                let digits = next.strip_prefix("0x").and_then(|n| n.strip_suffix('u'));
                match digits {
                    Some(d) if !d.is_empty() && d.bytes().all(|b| b.is_ascii_hexdigit()) => {
                        rust.push_str(&format!(
                            "#[allow(dead_code)]\npub(crate) const {}: u32 = 0x{};\n",
                            name, d
                        ))
                    }
                    _ => return Err(cannot(name)),
                }
            } else if name.starts_with("IOFWD_") && next == "=" {
                if !is_number(words[i + 2]) {
                    return Err(cannot(name));
                }
                rust.push_str(&format!(
                    "#[allow(dead_code)]\npub(crate) const {}: u8 = {};\n",
                    name,
                    words[i + 2]
                ));
                enumerators += 1;
            }
        }
        if !version {
            return Err(cannot("IOFWD_ABI_VERSION"));
        }
        if enumerators == 0 {
            return Err(cannot("the enumerators"));
        }
        for (number, row) in rows.iter().enumerate() {
            rust.push_str(&format!(
                "#[allow(dead_code)]\npub(crate) const IOFWD_DERIVE_{}: u32 = {};\n",
                row[0], number
            ));
        }
        Ok(())
    }

    /// Every `typedef struct name { type field; ... }` of the header, in its
    /// order, each under its Rust name from `STRUCTS`.
    fn structs(words: &[&str], rust: &mut String) -> Result<(), String> {
        let mut found = [false; STRUCTS.len()];
        let mut i = 0;
        while i + 3 < words.len() {
            if !(words[i] == "typedef" && words[i + 1] == "struct" && words[i + 3] == "{") {
                i += 1;
                continue;
            }
            let c = words[i + 2];
            let which = match STRUCTS.iter().position(|s| s.0 == c) {
                Some(which) => which,
                None => return Err(cannot(&format!("struct {}: it has no Rust name", c))),
            };
            found[which] = true;
            let (_, name, derives) = STRUCTS[which];
            rust.push_str(&format!(
                "/// `{}`.\n#[repr(C)]\n{}pub struct {} {{\n",
                c, derives, name
            ));
            // `type field ;` up to the closing brace.
            i += 4;
            let mut from = i;
            while i < words.len() && words[i] != "}" {
                if words[i] == ";" {
                    if i < from + 2 {
                        return Err(cannot(&format!("a field of {}", c)));
                    }
                    rust.push_str(&format!(
                        "    {}: {},\n",
                        words[i - 1],
                        rust_type(&words[from..i - 1])?
                    ));
                    from = i + 1;
                }
                i += 1;
            }
            if i >= words.len() || from != i {
                return Err(cannot(c));
            }
            rust.push_str("}\n");
        }
        match STRUCTS.iter().zip(found).find(|(_, found)| !found) {
            Some((s, _)) => Err(cannot(s.0)),
            None => Ok(()),
        }
    }

    /// Every `type iofwd_name(type parameter, ...)` of the header, in one
    /// `extern "C"` block.
    fn functions(words: &[&str], rust: &mut String) -> Result<(), String> {
        rust.push_str("#[allow(dead_code)]\nextern \"C\" {\n");
        let mut start = 0;
        let mut functions = 0;
        let mut i = 0;
        while i + 1 < words.len() {
            if words[i] == ";" || words[i] == "{" || words[i] == "}" {
                start = i + 1;
            } else if i > start && words[i].starts_with("iofwd_") && words[i + 1] == "(" {
                let close = match words[i..].iter().position(|&w| w == ")") {
                    Some(n) => i + n,
                    None => return Err(cannot(words[i])),
                };
                let mut parameters = Vec::new();
                let list = &words[i + 2..close];
                if list != ["void"] {
                    for parameter in list.split(|&w| w == ",") {
                        if parameter.len() < 2 {
                            return Err(cannot(&format!("a parameter of {}", words[i])));
                        }
                        let (name, ty) = parameter.split_last().expect("two words");
                        parameters.push(format!("{}: {}", name, rust_type(ty)?));
                    }
                }
                let ret = rust_type(&words[start..i])?;
                let ret = if ret == VOID {
                    String::new()
                } else {
                    format!(" -> {}", ret)
                };
                rust.push_str(&format!(
                    "    pub fn {}({}){};\n",
                    words[i],
                    parameters.join(", "),
                    ret
                ));
                functions += 1;
                i = close;
            }
            i += 1;
        }
        rust.push_str("}\n");
        if functions == 0 {
            return Err(cannot("the functions"));
        }
        Ok(())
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
    /// is `*const *const u8`, and a struct of `STRUCTS` its Rust name.
    fn rust_type(words: &[&str]) -> Result<String, String> {
        let mut rust = String::new();
        let mut is_const = false;
        for &word in words {
            match word {
                "const" => is_const = true,
                "*" => {
                    let pointer = if is_const { "*const " } else { "*mut " };
                    rust.insert_str(0, pointer);
                    is_const = false;
                }
                _ => {
                    let mapped = match word {
                        "char" | "uint8_t" => "u8",
                        "uint32_t" => "u32",
                        "size_t" => "usize",
                        "void" => VOID,
                        _ => match STRUCTS.iter().find(|s| s.0 == word) {
                            Some(s) => s.1,
                            None => return Err(cannot(word)),
                        },
                    };
                    if !rust.is_empty() {
                        return Err(cannot(&words.join(" ")));
                    }
                    rust.push_str(mapped);
                }
            }
        }
        if rust.is_empty() {
            return Err(cannot("a declaration without a type"));
        }
        Ok(rust)
    }

    fn is_number(word: &str) -> bool {
        !word.is_empty() && word.bytes().all(|b| b.is_ascii_digit())
    }

    /// The rows of derives.def: ID, Name, fn_name, FAMILY, the words after
    /// `IOFWD_DERIVE (`, each before a comma.
    fn derives(def: &str) -> Result<Vec<[&str; 4]>, String> {
        let words = words(def);
        let mut rows = Vec::new();
        for i in 0..words.len() {
            if words[i] == "IOFWD_DERIVE" && words.get(i + 1) == Some(&"(") {
                let field = |n: usize| match (words.get(i + 2 * n + 2), words.get(i + 2 * n + 3)) {
                    (Some(&word), Some(&",")) => Ok(word),
                    _ => Err(format!(
                        "io_forward/derives.def: cannot read the row of {}",
                        words.get(i + 2).unwrap_or(&"the last derive")
                    )),
                };
                rows.push([field(0)?, field(1)?, field(2)?, field(3)?]);
            }
        }
        if rows.is_empty() {
            return Err("io_forward/derives.def: no derives".to_string());
        }
        Ok(rows)
    }

    /// Every row's columns, as the hosts' macros take them: ID, Name,
    /// fn_name, FAMILY, "cfg", "trait path", "value type", definition, the
    /// three strings quoted and without commas. A row short of one would
    /// otherwise surface as a C++ macro's error in some host.
    fn row_columns(def: &str) -> Result<Vec<Vec<&str>>, String> {
        const COLUMNS: usize = 8;
        let mut rows = Vec::new();
        for line in def.lines().map(str::trim) {
            let row = match line.strip_prefix("IOFWD_DERIVE(") {
                Some(rest) => rest.strip_suffix(')').unwrap_or(rest),
                None => continue,
            };
            let columns: Vec<&str> = row.split(", ").collect();
            let quoted = |c: &str| c.len() >= 2 && c.starts_with('"') && c.ends_with('"');
            if columns.len() != COLUMNS || !columns[4..7].iter().all(|c| quoted(c)) {
                return Err(format!(
                    "io_forward/derives.def: the row of {} has not the {} columns \
                     ID, Name, fn_name, FAMILY, \"cfg\", \"trait path\", \"value type\", \
                     definition",
                    columns[0], COLUMNS
                ));
            }
            rows.push(columns);
        }
        Ok(rows)
    }
}
