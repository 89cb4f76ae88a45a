// Which of the engine's families a build compiles, from the section of
// features of engine/include/io_forward/derives.def and the features cargo
// turned on. A plain function of the table's text and a lookup, so that the
// tests can run it for any set of features. Every user compiles it, so it
// is written as build/engine.rs is: std only, byte loops, no closures or
// pattern searches of its own.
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
        for b in feature.bytes() {
            var.push(if b == b'-' { '_' } else { b.to_ascii_uppercase() as char });
        }
        var
    }

    /// The fields of a table line `head(a, "b", …)`, without blanks and
    /// quotes; none for any other line.
    fn fields<'a>(line: &'a str, head: &str) -> Vec<&'a str> {
        let mut fields = Vec::new();
        let bytes = line.as_bytes();
        if !line.starts_with(head) {
            return fields;
        }
        let mut at = head.len();
        while at < bytes.len() {
            while at < bytes.len() && (bytes[at] == b' ' || bytes[at] == b'"') {
                at += 1;
            }
            let start = at;
            while at < bytes.len() && !matches!(bytes[at], b',' | b'"' | b')') {
                at += 1;
            }
            fields.push(&line[start..at]);
            while at < bytes.len() && bytes[at] != b',' {
                at += 1;
            }
            at += 1;
        }
        fields
    }

    /// What the table's families build with the features `enabled` says
    /// are on (given a `CARGO_FEATURE_…` name).
    pub fn built(def: &str, enabled: &dyn Fn(&str) -> bool) -> Built {
        let mut off: Vec<&str> = Vec::new();
        let mut defines = Vec::new();
        let mut any_async = false;
        let mut derives = 0;
        // The section of features follows the rows.
        let mut rows: Vec<&str> = Vec::new();
        for line in def.lines() {
            let family = fields(line, "IOFWD_FAMILY(");
            if family.len() == 2 {
                if enabled(&feature_var(family[1])) {
                    any_async = true;
                } else {
                    off.push(family[0]);
                    defines.push(String::from("IOFWD_WITHOUT_") + family[0]);
                }
            }
            let row = fields(line, "IOFWD_DERIVE(");
            if row.len() > 3 {
                rows.push(row[3]);
            }
        }
        for family in rows {
            derives += !off.contains(&family) as usize;
        }
        Built {
            defines,
            derives,
            any_async,
        }
    }
}
