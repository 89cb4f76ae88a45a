// Which of the engine's families a build compiles, from the section of
// features of engine/include/io_forward/derives.def and the features cargo
// turned on. A plain function of the table's text and a lookup, so that the
// tests can run it for any set of features. Every user compiles it, so it
// is written as build/engine.rs is: std only, loops over bytes, no
// closures or pattern searches of its own (each would be compiled anew in
// every build script); its lines are read with engine_build's `next_line`,
// so it is included beside build/engine.rs.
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
        for &b in feature.as_bytes() {
            var.push(if b == b'-' { '_' } else { b.to_ascii_uppercase() as char });
        }
        var
    }

    /// The `n`th field (from 0) of the table line `line` that starts with
    /// `head` (`IOFWD_DERIVE(`), without blanks and quotes; empty when the
    /// line is another or has fewer fields.
    fn field<'a>(line: &'a str, head: &str, n: usize) -> &'a str {
        if !line.starts_with(head) {
            return "";
        }
        let bytes = line.as_bytes();
        let mut at = head.len();
        let mut index = 0;
        while at < bytes.len() {
            while at < bytes.len() && (bytes[at] == b' ' || bytes[at] == b'"') {
                at += 1;
            }
            let start = at;
            while at < bytes.len() && bytes[at] != b',' && bytes[at] != b'"' && bytes[at] != b')' {
                at += 1;
            }
            if index == n {
                return &line[start..at];
            }
            while at < bytes.len() && bytes[at] != b',' {
                at += 1;
            }
            at += 1;
            index += 1;
        }
        ""
    }

    /// What the table's families build with the features `enabled` says
    /// are on (given a `CARGO_FEATURE_…` name).
    pub fn built(def: &str, enabled: &dyn Fn(&str) -> bool) -> Built {
        // `IOFWD_WITHOUT_<FAMILY>` for each family that is off.
        let mut defines: Vec<String> = Vec::new();
        let mut any_async = false;
        let mut at = 0;
        while let Some(line) = super::engine_build::next_line(def, &mut at) {
            let family = field(line, "IOFWD_FAMILY(", 0);
            let feature = field(line, "IOFWD_FAMILY(", 1);
            if family.is_empty() || feature.is_empty() {
                continue;
            }
            if enabled(&feature_var(feature)) {
                any_async = true;
            } else {
                let mut define = String::from("IOFWD_WITHOUT_");
                define.push_str(family);
                defines.push(define);
            }
        }
        let mut derives = 0;
        let mut at = 0;
        while let Some(line) = super::engine_build::next_line(def, &mut at) {
            let family = field(line, "IOFWD_DERIVE(", 3);
            let mut built = !family.is_empty();
            for define in &defines {
                built &= &define["IOFWD_WITHOUT_".len()..] != family;
            }
            derives += built as usize;
        }
        Built {
            defines,
            derives,
            any_async,
        }
    }
}
