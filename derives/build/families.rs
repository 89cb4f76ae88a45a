// Which of the engine's families a build compiles, from the section of
// features of engine/include/io_forward/derives.def and the features cargo
// turned on. A plain function of the table's text and a lookup, so that the
// tests can run it for any set of features; std only, plain loops, as every
// user compiles it (see build/engine.rs).
pub mod families {
    /// What the enabled features build.
    pub struct Built {
        /// `IOFWD_WITHOUT_<FAMILY>` for each family whose feature is off,
        /// which leaves its rows' tables out of derives.cpp.
        pub defines: Vec<String>,
        /// The rows of the table that are built: the std derives and those
        /// of the families that are on.
        pub derives: usize,
        /// Some async family is on, so the async step's sources are needed.
        pub any_async: bool,
    }

    /// The cargo variable of `feature`: `CARGO_FEATURE_FUTURES_IO` for
    /// `futures-io`.
    pub fn feature_var(feature: &str) -> String {
        let mut var = String::from("CARGO_FEATURE_");
        for c in feature.chars() {
            var.push(if c == '-' { '_' } else { c.to_ascii_uppercase() });
        }
        var
    }

    /// The words of a table line after `head(`, up to its `)`, split at
    /// commas and trimmed of blanks and quotes.
    fn fields<'a>(line: &'a str, head: &str) -> Vec<&'a str> {
        let mut fields = Vec::new();
        let rest = match line.trim().strip_prefix(head) {
            Some(rest) => rest,
            None => return fields,
        };
        for field in rest.split(',') {
            fields.push(field.trim_matches(&[' ', '"', ')'][..]));
        }
        fields
    }

    /// What the table's families build with the features `enabled` says
    /// are on (given a `CARGO_FEATURE_…` name).
    pub fn built(def: &str, enabled: &dyn Fn(&str) -> bool) -> Built {
        let mut off: Vec<&str> = Vec::new();
        let mut defines = Vec::new();
        let mut any_async = false;
        for line in def.lines() {
            let f = fields(line, "IOFWD_FAMILY(");
            if f.len() == 2 {
                if enabled(&feature_var(f[1])) {
                    any_async = true;
                } else {
                    off.push(f[0]);
                    defines.push(String::from("IOFWD_WITHOUT_") + f[0]);
                }
            }
        }
        let mut derives = 0;
        for line in def.lines() {
            let f = fields(line, "IOFWD_DERIVE(");
            if f.len() > 3 && !off.contains(&f[3]) {
                derives += 1;
            }
        }
        Built {
            defines,
            derives,
            any_async,
        }
    }
}
