//! One generated enum: parameters, attributes, variants, header, and the
//! function that uses its impls or the errors it must be reported with.

use super::types::{io_type, Kind, Param, Scope, Ty};
use super::{Reported, Rng, Source};
use super::{
    DISCRIMINANTS, EXPECTED_ENUM, MULTIPLE_FIELDS, NAMED_FIELDS, NO_VARIANTS, ZERO_FIELDS,
};
use std::ops::Range;

const LIFETIMES: &[&str] = &["'a", "'b", "'c"];
const TYPE_NAMES: &[&str] = &["R", "S", "T", "Inner", "r#in", "r#type"];
const CONST_NAMES: &[&str] = &["N", "M", "LEN"];
const VARIANT_NAMES: &[&str] = &[
    "A", "B", "File", "Memory", "Other", "Given", "r#match", "r#Self_", "Read", "Write", "x",
];

fn generate_params(rng: &mut Rng) -> Vec<Param> {
    let mut params = Vec::new();
    for &name in LIFETIMES.iter().take(rng.below(3)) {
        params.push(Param {
            name,
            kind: Kind::Lifetime,
            has_default: false,
        });
    }
    let mut types: Vec<&str> = TYPE_NAMES.to_vec();
    let mut consts: Vec<&str> = CONST_NAMES.to_vec();
    // Type and const parameters may come in any order; once one has a
    // default, every later one needs one too.
    let mut defaults = false;
    for _ in 0..rng.below(5) {
        let kind = if rng.chance(65) && !types.is_empty() {
            Kind::Type {
                sized: rng.chance(75),
            }
        } else if !consts.is_empty() {
            Kind::Const {
                ty: rng.pick(&["usize", "usize", "u8", "bool", "char"]),
            }
        } else {
            continue;
        };
        let pool = if matches!(kind, Kind::Type { .. }) {
            &mut types
        } else {
            &mut consts
        };
        let name = pool.remove(rng.below(pool.len()));
        defaults = defaults || rng.chance(20);
        params.push(Param {
            name,
            kind,
            has_default: defaults,
        });
    }
    params
}

fn declare(rng: &mut Rng, param: &Param, lifetimes: &[&str]) -> String {
    match param.kind {
        Kind::Lifetime => {
            let earlier: Vec<&str> = lifetimes
                .iter()
                .copied()
                .take_while(|&l| l != param.name)
                .collect();
            if !earlier.is_empty() && rng.chance(40) {
                format!("{}: {}", param.name, rng.pick(&earlier))
            } else {
                param.name.to_string()
            }
        }
        Kind::Type { sized } => {
            let mut bounds: Vec<String> = Vec::new();
            if !sized {
                bounds.push("?Sized".to_string());
            }
            let pool: &[&str] = if sized {
                &[
                    "Send",
                    "Sync",
                    "Clone",
                    "Default",
                    "::std::fmt::Debug",
                    "'static",
                    "io::Read",
                    "::std::io::Write + io::Seek",
                    "Sized",
                    "Same<Out = PARAM>",
                ]
            } else {
                &["Send", "Sync", "::std::fmt::Debug", "'static"]
            };
            for _ in 0..rng.below(3) {
                bounds.push(rng.pick(pool).replace("PARAM", param.name));
            }
            if !lifetimes.is_empty() && rng.chance(20) {
                bounds.push(rng.pick(lifetimes).to_string());
            }
            let mut text = param.name.to_string();
            if !bounds.is_empty() {
                text.push_str(": ");
                text.push_str(&bounds.join(" + "));
            }
            if param.has_default {
                text.push_str(" = ");
                text.push_str(rng.pick(&[
                    "Cursor<Vec<u8>>",
                    "Bytes",
                    "::std::io::Cursor<Vec<u8>>",
                ]));
            }
            text
        }
        Kind::Const { ty } => {
            let mut text = format!("const {}: {}", param.name, ty);
            if param.has_default {
                text.push_str(" = ");
                text.push_str(&const_value(rng, ty));
            }
            text
        }
    }
}

fn const_value(rng: &mut Rng, ty: &str) -> String {
    match ty {
        "bool" => rng.pick(&["true", "false", "{ !false }"]).to_string(),
        "char" => rng.pick(&["'x'", "'\\n'", "'é'"]).to_string(),
        _ => rng.pick(&["3", "4", "{ 2 + 2 }", "0"]).to_string(),
    }
}

fn where_predicates(rng: &mut Rng, params: &[Param], outlives: &[(&str, &str)]) -> Vec<String> {
    let mut predicates: Vec<String> = outlives
        .iter()
        .map(|(longer, shorter)| format!("{}: {}", longer, shorter))
        .collect();
    for param in params {
        if !rng.chance(25) {
            continue;
        }
        match param.kind {
            Kind::Lifetime => {
                if param.name != "'a" && params.iter().any(|p| p.name == "'a") {
                    predicates.push(format!("{}: 'a", param.name));
                }
            }
            Kind::Type { sized } => {
                let predicate = match rng.below(5) {
                    0 => format!("{}: Send", param.name),
                    1 if sized => format!("Vec<{}>: Clone", param.name),
                    2 if sized => format!("<{} as Same>::Out: Sync", param.name),
                    3 => format!("{}: 'static", param.name),
                    _ => format!("Box<{}>: Send", param.name),
                };
                predicates.push(predicate);
            }
            Kind::Const { ty: "usize" } => predicates.push(format!("[u8; {}]: Sized", param.name)),
            Kind::Const { .. } => {}
        }
    }
    if rng.chance(10) {
        predicates.push("for<'x> fn(&'x u8): Copy".to_string());
    }
    if rng.chance(5) {
        predicates.push("u8: Copy".to_string());
    }
    predicates
}

/// The derives whose traits the generated types implement, from the table
/// of derives: each row of the STD family whose value type is the cursor
/// that the generator's types are built on, as its name and trait path.
fn std_derives() -> Vec<(&'static str, &'static str)> {
    include_str!("../../engine/include/io_forward/derives.def")
        .lines()
        .filter_map(|l| l.strip_prefix("IOFWD_DERIVE("))
        .map(|row| row.split(", ").collect::<Vec<_>>())
        .filter(|row| {
            row[3] == "STD"
                && row[4] == "\"\""
                && row[6] == "\"::std::io::Cursor<::std::vec::Vec<u8>>\""
        })
        .map(|row| (row[1], row[5].trim_matches('"')))
        .collect()
}

/// A non-empty subset of the std derives, as the user would name them;
/// BufRead needs Read, its supertrait, derived too.
fn derive_attributes(rng: &mut Rng) -> (Vec<(&'static str, &'static str)>, Vec<String>) {
    let all = std_derives();
    let mut traits: Vec<_> = all.iter().copied().filter(|_| rng.chance(60)).collect();
    if traits.is_empty() {
        traits.push(all[rng.below(all.len())]);
    }
    let has = |traits: &[(&str, &str)], name| traits.iter().any(|t| t.0 == name);
    if has(&traits, "BufRead") && !has(&traits, "Read") {
        traits.push(*all.iter().find(|t| t.0 == "Read").unwrap());
    }
    let mut shuffled = traits.clone();
    for i in (1..shuffled.len()).rev() {
        shuffled.swap(i, rng.below(i + 1));
    }
    let named: Vec<String> = shuffled
        .iter()
        .map(|t| {
            format!(
                "{}{}",
                rng.pick(&["", "", "io_forward::", "::io_forward::"]),
                t.0
            )
        })
        .collect();
    let split = if named.len() > 1 && rng.chance(30) {
        1 + rng.below(named.len() - 1)
    } else {
        named.len()
    };
    let mut attributes = vec![format!("#[derive({})]", named[..split].join(", "))];
    if split < named.len() {
        attributes.push(format!("#[derive({})]", named[split..].join(", ")));
    }
    (traits, attributes)
}

/// Writes enum number `k`: a fitting one with a function that uses its
/// impls, or, for `misfit`, an item that the derives reject, with the
/// errors they must report.
pub fn generate_enum(rng: &mut Rng, k: usize, source: &mut Source, misfit: bool) {
    let params = generate_params(rng);
    let in_module = rng.chance(30);
    let vis = if in_module {
        rng.pick(&[
            "",
            "pub ",
            "pub(crate) ",
            "pub(super) ",
            "pub(in crate) ",
            "pub(self) ",
        ])
    } else {
        rng.pick(&["", "pub ", "pub(crate) ", "pub(self) "])
    };
    let name = format!("E{}", k);
    if in_module {
        source.text(&format!("mod m{} {{\nuse super::*;\n", k));
    }

    // Through a macro, the visibility and every wrapped type reach the
    // derives as fragments, each in an invisible group. Its head waits in
    // an empty piece until the fragments are known.
    let through_macro = !misfit && rng.chance(25);
    let macro_head = source.pieces.len();
    if through_macro {
        source.text("");
    }

    let (traits, derives) = derive_attributes(rng);
    let attribute_pieces = push_attributes(rng, source, derives);
    // A misfit is mostly an enum with a variant that does not fit, else an
    // enum without variants, a struct or a union.
    let (keyword, empty) = match if misfit { rng.below(20) } else { 19 } {
        0 | 1 => ("enum", true),
        2 => ("struct", false),
        3 => ("union", false),
        _ => ("enum", false),
    };

    let mut scope = Scope {
        params: &params,
        used: vec![false; params.len()],
        recording: true,
        outlives: Vec::new(),
    };
    let count = if keyword == "enum" && !empty {
        1 + rng.below(5)
    } else {
        0
    };
    let mut variants = generate_variants(rng, &mut scope, count, misfit, through_macro);
    let header_vis = if through_macro { "$v " } else { vis };
    let header = header(
        rng,
        &params,
        &scope,
        &format!("{}{} {}", header_vis, keyword, name),
    );
    let header_piece = source.pieces.len();
    if keyword == "enum" {
        source.text(&header);
    } else {
        // Every derive marks the keyword.
        let at = header_vis.len();
        source.push(
            false,
            &header,
            Some((EXPECTED_ENUM, at..at + keyword.len())),
        );
        source.text("    a: u8,\n");
    }
    if !variants.lines.is_empty() && rng.chance(30) {
        // No comma after the last variant.
        let last = &mut variants.lines.last_mut().expect("at least one variant").0;
        let comma = last.rfind(",\n").unwrap();
        last.replace_range(comma..comma + 1, "");
    }
    for (line, error) in variants.lines {
        source.push(false, &line, error);
    }
    source.text("}\n");
    if empty {
        mark_whole_item(source, &attribute_pieces, header_piece);
    }
    if through_macro {
        let matchers: Vec<String> = (0..variants.fragments.len())
            .map(|i| format!("$t{}:ty", i))
            .collect();
        source.pieces[macro_head].text = format!(
            "macro_rules! make_{} {{\n    ($v:vis enum; {}) => {{\n",
            k,
            matchers.join(", ")
        );
        source.text(&format!(
            "    }};\n}}\nmake_{}!({}enum; {});\n",
            k,
            vis,
            variants.fragments.join(", ")
        ));
    }
    if !misfit {
        source.derived_only(&check_function(rng, k, &name, &params, &traits));
    }
    if in_module {
        source.text("}\n");
    }
    source.text("\n");
}

/// Pushes the enum's attributes, the derives among them, in a random order;
/// returns each one's piece and whether it is a derive.
fn push_attributes(rng: &mut Rng, source: &mut Source, derives: Vec<String>) -> Vec<(usize, bool)> {
    let mut attributes: Vec<(bool, String)> = derives.into_iter().map(|d| (true, d)).collect();
    let mut pool = vec![
        "/// A generated enum.",
        "/** A block doc comment\n * over two lines. */",
        "#[doc = r#\"A \"raw\" doc\"#]",
        "#[doc = \"docs\"]",
        "#[allow(clippy::large_enum_variant)]",
        "#[cfg_attr(all(), doc = \"kept\")]",
        "#[non_exhaustive]",
        "#[must_use]",
        "#[rustfmt::skip]",
    ];
    for _ in 0..rng.below(3) {
        let attribute = pool.remove(rng.below(pool.len()));
        let at = rng.below(attributes.len() + 1);
        attributes.insert(at, (false, attribute.to_string()));
    }
    let mut pieces = Vec::new();
    for (derive, attribute) in &attributes {
        pieces.push((source.pieces.len(), *derive));
        let line = format!("{}\n", attribute);
        if *derive {
            source.derived_only(&line);
        } else {
            source.text(&line);
        }
    }
    pieces
}

/// The variants' lines, each with the error it must be reported with, and
/// the wrapped types handed over as fragments when the enum comes out of a
/// macro.
struct Variants {
    lines: Vec<(String, Option<Reported>)>,
    fragments: Vec<String>,
}

fn generate_variants(
    rng: &mut Rng,
    scope: &mut Scope,
    count: usize,
    misfit: bool,
    through_macro: bool,
) -> Variants {
    let mut names: Vec<&str> = VARIANT_NAMES.to_vec();
    let mut bounded: Vec<Ty> = Vec::new();
    let mut written: Vec<String> = Vec::new();
    let mut variants = Variants {
        lines: Vec::new(),
        fragments: Vec::new(),
    };
    // A misfit has one variant that the derives reject, and maybe a later
    // one, which must go unreported: only the first problem is.
    let bad = if misfit && count > 0 {
        Some(rng.below(count))
    } else {
        None
    };
    let also_bad = bad
        .filter(|&b| b + 1 < count && rng.chance(30))
        .map(|b| b + 1 + rng.below(count - b - 1));
    for v in 0..count {
        let name = names.remove(rng.below(names.len()));
        // Never the only variant: rustc removes it before the derive runs.
        let removed = v > 0 && rng.chance(10) && bad != Some(v) && also_bad != Some(v);
        scope.recording = !removed;
        let mut line = String::from("    ");
        if removed {
            line.push_str("#[cfg(any())] ");
        }
        let start = line.len();
        line.push_str(rng.pick(&[
            "",
            "",
            "",
            "",
            "/// One variant.\n    ",
            "/** A block doc comment. */ ",
            "#[doc = r#\"A \"raw\" doc\"#] ",
            "#[allow(unused)] ",
        ]));
        if bad == Some(v) || also_bad == Some(v) {
            let (text, marked, message) = misfit_variant(rng, scope, name);
            let region = match marked {
                Some(marked) => line.len() + marked.start..line.len() + marked.end,
                // The whole variant, from its first attribute.
                None => start..line.len() + text.len(),
            };
            line.push_str(&text);
            line.push_str(",\n");
            let error = if bad == Some(v) {
                Some((message, region))
            } else {
                None
            };
            variants.lines.push((line, error));
            continue;
        }
        let field_attribute = rng.pick(&["", "", "", "#[allow(unused)] "]);
        let ty = if removed && rng.chance(50) {
            // What a removed variant holds is never looked at.
            "u8".to_string()
        } else if !written.is_empty() && rng.chance(10) {
            // The same type again, written the same way.
            written[rng.below(written.len())].clone()
        } else {
            loop {
                let (used, outlives) = (scope.used.clone(), scope.outlives.len());
                let ty = io_type(rng, scope, 3);
                if removed || !scope.bound_is_ambiguous(&ty, &bounded) {
                    let text = ty.text.clone();
                    if scope.names_type_param(&text) {
                        bounded.push(ty);
                    }
                    break text;
                }
                scope.used = used;
                scope.outlives.truncate(outlives);
            }
        };
        let comma = if rng.chance(15) { "," } else { "" };
        if !removed {
            written.push(ty.clone());
        }
        let ty = if through_macro {
            variants.fragments.push(ty);
            format!("$t{}", variants.fragments.len() - 1)
        } else {
            ty
        };
        line.push_str(&format!("{}({}{}{}),\n", name, field_attribute, ty, comma));
        variants.lines.push((line, None));
    }
    let unused: Vec<&str> = scope
        .params
        .iter()
        .zip(&scope.used)
        .filter(|(p, used)| !**used && !matches!(p.kind, Kind::Const { .. }))
        .map(|(p, _)| p.name)
        .collect();
    if !unused.is_empty() && count > 0 {
        let parts: Vec<String> = unused
            .iter()
            .map(|p| {
                if p.starts_with('\'') {
                    format!("&{} ()", p)
                } else {
                    format!("Box<{}>", p)
                }
            })
            .collect();
        let keep = format!("    Keep(W<PhantomData<({},)>>),\n", parts.join(", "));
        variants.lines.push((keep, None));
    }
    variants
}

/// `start` (visibility, keyword and name) with the generic parameters and
/// the where clause, up to the opening brace.
fn header(rng: &mut Rng, params: &[Param], scope: &Scope, start: &str) -> String {
    let lifetimes: Vec<&str> = params
        .iter()
        .filter(|p| p.kind == Kind::Lifetime)
        .map(|p| p.name)
        .collect();
    let mut declared: Vec<String> = params
        .iter()
        .map(|p| {
            let declaration = declare(rng, p, &lifetimes);
            let mut attribute = rng.pick(&["", "", "", "", "#[allow(unused)] ", "#[cfg(all())] "]);
            // rustc itself panics (1.63 and current alike) on a `cfg`
            // attribute before a parameter whose last `>` is glued to the
            // list's (`#[cfg(all())] T: Tr<X>>`) when any derive, std's
            // included, is applied.
            if attribute.starts_with("#[cfg") && declaration.ends_with('>') {
                attribute = "#[allow(unused)] ";
            }
            format!("{}{}", attribute, declaration)
        })
        .collect();
    if rng.chance(10) {
        // A parameter that rustc removes before the derives see the enum.
        let gone = rng.pick(&["#[cfg(any())] Gone", "#[cfg(any())] const GONE: u8"]);
        declared.insert(lifetimes.len(), gone.to_string());
    }
    let mut header = start.to_string();
    if !declared.is_empty() || rng.chance(5) {
        header.push('<');
        header.push_str(&declared.join(", "));
        if !declared.is_empty() && rng.chance(20) {
            header.push(',');
        }
        header.push('>');
    }
    let predicates = where_predicates(rng, params, &scope.outlives);
    if !predicates.is_empty() {
        header.push_str("\nwhere\n    ");
        header.push_str(&predicates.join(",\n    "));
        if rng.chance(50) {
            header.push(',');
        }
    }
    header.push_str("\n{\n");
    header
}

/// The errors of an enum without variants: each derive marks the whole
/// item as it got it, from its first attribute, or from its visibility or
/// keyword without one, to the closing brace. A derive gets every attribute
/// but its own derive attribute and the derive attributes before that one.
fn mark_whole_item(source: &mut Source, attribute_pieces: &[(usize, bool)], header_piece: usize) {
    let end: usize = source.pieces[header_piece..]
        .iter()
        .map(|p| p.text.len())
        .sum();
    for &(derive_piece, is_derive) in attribute_pieces {
        if !is_derive {
            continue;
        }
        let first = attribute_pieces
            .iter()
            .find(|&&(piece, derive)| !(derive && piece <= derive_piece))
            .map_or(header_piece, |&(piece, _)| piece);
        let before: usize = source.pieces[first..header_piece]
            .iter()
            .map(|p| p.text.len())
            .sum();
        // Up to the closing brace, without the line break after it.
        source.pieces[first].error = Some((NO_VARIANTS, 0..before + end - 1));
    }
}

/// A function that names the enum at concrete arguments under each derived
/// trait: the impls must hold for types that implement the traits.
fn check_function(
    rng: &mut Rng,
    k: usize,
    name: &str,
    params: &[Param],
    traits: &[(&str, &str)],
) -> String {
    let mut arguments: Vec<String> = Vec::new();
    for param in params {
        arguments.push(match param.kind {
            Kind::Lifetime => "'static".to_string(),
            Kind::Type { .. } => rng.pick(&["Cursor<Vec<u8>>", "Bytes"]).to_string(),
            Kind::Const { ty } => const_value(rng, ty),
        });
    }
    // Trailing parameters with defaults may be left out.
    let mut given = arguments.len();
    while given > 0 && params[given - 1].has_default && rng.chance(50) {
        given -= 1;
    }
    let instance = if given == 0 {
        name.to_string()
    } else {
        format!("{}<{}>", name, arguments[..given].join(", "))
    };
    let mut check = format!("pub fn check_{}() {{\n", k);
    for (t, path) in traits {
        check.push_str(&format!(
            "    fn {lower}<X: {path}>() {{}}\n    {lower}::<{instance}>();\n",
            lower = t.to_lowercase(),
            path = path,
            instance = instance
        ));
    }
    check.push_str("}\n");
    check
}

/// A variant that the derives reject: its text, the range of it that the
/// error marks (`None`: all of it, with its attributes), and the message.
fn misfit_variant(
    rng: &mut Rng,
    scope: &mut Scope,
    name: &str,
) -> (String, Option<Range<usize>>, &'static str) {
    let mut ty = |rng: &mut Rng| io_type(rng, scope, 2).text;
    match rng.below(4) {
        0 => {
            let expression = rng.pick(&[
                "1",
                "1 + 2",
                "-3",
                "{ 7 }",
                "(4)",
                "0x10 as isize",
                "isize::MAX",
                "[1, 2][0]",
                "<isize as Default>::default()",
            ]);
            let text = format!("{} = {}", name, expression);
            let at = text.len() - expression.len();
            (text.clone(), Some(at..text.len()), DISCRIMINANTS)
        }
        1 => {
            let fields = rng.pick(&["", "()", "( )", " {}", " { }"]);
            (format!("{}{}", name, fields), None, ZERO_FIELDS)
        }
        2 => {
            let text = match rng.below(4) {
                0 => format!("{}({}, {})", name, ty(rng), ty(rng)),
                1 => format!("{}({}, {},)", name, ty(rng), ty(rng)),
                2 => format!(
                    "{}(#[allow(unused)] {}, {}, {})",
                    name,
                    ty(rng),
                    ty(rng),
                    ty(rng)
                ),
                _ => format!("{} {{ a: {}, b: {} }}", name, ty(rng), ty(rng)),
            };
            (text, None, MULTIPLE_FIELDS)
        }
        _ => {
            let field = rng.pick(&["a", "r#type", "x", "inner"]);
            let comma = if rng.chance(50) { "," } else { "" };
            let text = format!("{} {{ {}: {}{} }}", name, field, ty(rng), comma);
            (text, None, NAMED_FIELDS)
        }
    }
}
