//! Randomly shaped enums that rustc must accept with the derives applied.
//! The fixtures under `tests/ui/pass` try generic parameters, bounds, where
//! clauses, attributes, visibilities and wrapped types one at a time; these
//! crates mix them: each holds enums with any number of lifetime, type and
//! const parameters in any order, defaults, `?Sized`, inline and where-clause
//! bounds, raw identifiers, attributes on parameters, `cfg`-removed
//! parameters and variants, and wrapped types built
//! from paths, references, boxes, tuples, arrays, function pointers, trait
//! objects, projections and type macros; some come out of a `macro_rules!`
//! that hands the visibility and the wrapped types over as fragments.
//!
//! Each crate is compiled twice: first without the derives, which must
//! compile (otherwise the generator wrote invalid Rust, and that is
//! reported as such), then with them and with a function per enum that names
//! it at concrete arguments under each derived trait, under `-D warnings`.
//! So an impl that rustc rejects, a bound too strict for arguments that
//! implement the traits, or a warning from generated code fails the test.
//! The one shape the crate docs name as beyond the derives, two bounded
//! types that differ only in their lifetimes, is left out.
//!
//! The second test writes the same kind of crate with items that do not
//! fit: a variant with a discriminant or with zero, several or named fields
//! (sometimes followed by another such variant, which must go unreported),
//! an enum without variants, a struct or a union. Each derive must report
//! the first problem at exactly the bytes the crate docs say.
//!
//! `IOFWD_GENERATED_ROUNDS=N` compiles N crates (default 4) and
//! `IOFWD_GENERATED_SEED=S` starts from seed S (default 1); crate `i` uses
//! seed `S + i`, and a failing crate stays in the scratch directory under
//! its seed's name.
//!
//! Nothing here may need a newer standard library than Rust 1.63, and the
//! generated code compiles on Rust 1.63 too.

mod support;

use std::env;
use std::fs;
use std::ops::Range;
use std::path::Path;
use std::process::Command;
use support::{
    assert_all_ok, check, extern_name, json_string_field, par_map, proc_macro_artifact, rustc,
    scratch_dir, Expect,
};

const ENUMS_PER_CRATE: usize = 40;

#[test]
fn generated_enums_compile_with_every_derive() {
    let rounds = env_number("IOFWD_GENERATED_ROUNDS").unwrap_or(4);
    let first = env_number("IOFWD_GENERATED_SEED").unwrap_or(1);
    let seeds: Vec<u64> = (0..rounds).map(|i| first + i).collect();
    let dir = scratch_dir().join("generated");
    fs::create_dir_all(&dir).unwrap();
    assert_all_ok(par_map(&seeds, |&seed| {
        let crate_ = generate_crate(seed, false);
        let write = |suffix: &str, derives: bool| {
            let path = dir.join(format!("seed_{}{}.rs", seed, suffix));
            fs::write(&path, crate_.render(derives)).unwrap();
            path
        };
        let control = write("_without_derives", false);
        if let Some(report) = check(&control, Expect::Pass) {
            return Some(format!(
                "seed {}: the generator wrote a crate that does not compile even without the derives\n{}",
                seed, report
            ));
        }
        let derived = write("", true);
        let report = check(&derived, Expect::Pass);
        if report.is_none() {
            let _ = fs::remove_file(&control);
            let _ = fs::remove_file(&derived);
        }
        report.map(|r| format!("seed {}: {}", seed, r))
    }));
}

fn env_number(var: &str) -> Option<u64> {
    let value = env::var(var).ok()?;
    Some(
        value
            .parse()
            .unwrap_or_else(|_| panic!("{} must be a number, not `{}`", var, value)),
    )
}

/// splitmix64: small, and the same sequence on every platform.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9E37_79B9_7F4A_7C15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
        z ^ (z >> 31)
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    fn chance(&mut self, percent: u64) -> bool {
        self.next() % 100 < percent
    }

    fn pick<'a>(&mut self, items: &[&'a str]) -> &'a str {
        items[self.below(items.len())]
    }
}

/// Generated source, with the parts that only the derived build contains
/// marked so that the control build can leave them out, and the errors that
/// the derives must report.
#[derive(Default)]
struct Source {
    pieces: Vec<Piece>,
}

struct Piece {
    only_derived: bool,
    text: String,
    /// An error that must mark a byte range of `text`.
    error: Option<Reported>,
}

/// An error that the derives report: message and marked byte range.
type Reported = (&'static str, Range<usize>);

impl Source {
    fn text(&mut self, text: &str) {
        self.push(false, text, None);
    }

    fn derived_only(&mut self, text: &str) {
        self.push(true, text, None);
    }

    fn push(&mut self, only_derived: bool, text: &str, error: Option<Reported>) {
        self.pieces.push(Piece {
            only_derived,
            text: text.to_string(),
            error,
        });
    }

    fn render(&self, derives: bool) -> String {
        let mut out = String::new();
        for piece in &self.pieces {
            if derives || !piece.only_derived {
                out.push_str(&piece.text);
            }
        }
        out
    }

    /// The errors expected from the derived build, at its byte offsets.
    fn errors(&self) -> Vec<Reported> {
        let mut at = 0;
        let mut errors = Vec::new();
        for piece in &self.pieces {
            if let Some((message, range)) = &piece.error {
                errors.push((*message, at + range.start..at + range.end));
            }
            at += piece.text.len();
        }
        errors.sort_by_key(|(message, range)| (range.start, range.end, *message));
        errors
    }
}

const PRELUDE: &str = "\
// Generated by tests/generated_enums.rs.
#![allow(non_camel_case_types, unused_imports, unused_macros, unused_parens, unused_braces, clippy::all)]

pub mod wrap {
WRAP}
use std::io::{self, Cursor};
use std::marker::PhantomData;
use wrap::W;

/// Names its parameter again, as a projection.
pub trait Same {
    type Out;
}
impl<X> Same for X {
    type Out = X;
}

pub type Bytes = Cursor<Vec<u8>>;

macro_rules! boxed {
    ($t:ty) => {
        Box<$t>
    };
}

macro_rules! pair {
    ($a:ty, $b:ty) => {
        ($a, $b)
    };
}

";

fn generate_crate(seed: u64, misfits: bool) -> Source {
    let mut rng = Rng(seed);
    let mut source = Source::default();
    source.text(&PRELUDE.replace("WRAP", include_str!("ui/pass/common/wrap.rs")));
    source.derived_only("use io_forward::{BufRead, Read, Seek, Write};\n\n");
    for k in 0..ENUMS_PER_CRATE {
        generate_enum(&mut rng, k, &mut source, misfits);
    }
    source
}

#[derive(Clone, Copy, PartialEq)]
enum Kind {
    Lifetime,
    Type { sized: bool },
    Const { ty: &'static str },
}

struct Param {
    name: &'static str,
    kind: Kind,
    has_default: bool,
}

/// The parameters in scope for the types of one enum, and which of them the
/// variants generated so far use: rustc rejects an unused lifetime or type
/// parameter.
struct Scope<'p> {
    params: &'p [Param],
    used: Vec<bool>,
    /// Off while generating a variant that `cfg` removes: its types do not
    /// count as uses.
    recording: bool,
    /// `(parameter, lifetime)`: what a reference's referent names must be
    /// declared to outlive the reference's lifetime, which rustc infers
    /// neither between two lifetime parameters nor through a projection.
    outlives: Vec<(&'static str, &'static str)>,
}

impl<'p> Scope<'p> {
    fn of(&self, rng: &mut Rng, want: impl Fn(Kind) -> bool) -> Option<usize> {
        let matching: Vec<usize> = (0..self.params.len())
            .filter(|&i| want(self.params[i].kind))
            .collect();
        if matching.is_empty() {
            None
        } else {
            Some(matching[rng.below(matching.len())])
        }
    }

    fn use_param(&mut self, i: usize) -> &'static str {
        if self.recording {
            self.used[i] = true;
        }
        self.params[i].name
    }

    /// `&'l T` or `&'l mut T`, recording what it needs declared.
    fn reference(&mut self, lifetime: &'static str, mutability: &str, referent: &Ty) -> Ty {
        for param in self.params {
            if !matches!(param.kind, Kind::Const { .. })
                && param.name != lifetime
                && names_param(&referent.text, param.name)
                && !self.outlives.contains(&(param.name, lifetime))
            {
                self.outlives.push((param.name, lifetime));
            }
        }
        let pattern = format!("&{} {}{{}}", lifetime, mutability);
        Ty::of(&pattern, &pattern, &[referent])
    }

    fn names_type_param(&self, ty: &str) -> bool {
        self.params
            .iter()
            .any(|p| matches!(p.kind, Kind::Type { .. }) && names_param(ty, p.name))
    }

    /// Whether `ty` would be bounded next to an earlier bounded type that
    /// differs from it in lifetimes only (`&'a mut R` and `&'b mut R`), or
    /// is the same type with an elided lifetime spelled another way
    /// (`fn(&R)` and `fn(&(R))`, each elided lifetime being one of its
    /// own). rustc cannot choose between two such where-clause bounds
    /// (E0283), as the crate docs say, so the generator leaves that out.
    fn bound_is_ambiguous(&self, ty: &Ty, bounded: &[Ty]) -> bool {
        let erase = |ty: &str| {
            let mut erased = ty.replace("'static", "'_");
            for param in self.params.iter().filter(|p| p.kind == Kind::Lifetime) {
                erased = erased.replace(param.name, "'_");
            }
            erased
        };
        let elided = |ty: &str| {
            ty.match_indices('&')
                .any(|(at, _)| !ty[at + 1..].starts_with('\''))
        };
        self.names_type_param(&ty.text)
            && bounded.iter().any(|earlier| {
                earlier.text != ty.text
                    && erase(&earlier.canon) == erase(&ty.canon)
                    && (earlier.canon != ty.canon || elided(&ty.canon))
            })
    }

    fn lifetime(&mut self, rng: &mut Rng) -> Option<&'static str> {
        let i = self.of(rng, |k| k == Kind::Lifetime)?;
        Some(self.use_param(i))
    }

    fn sized_type(&mut self, rng: &mut Rng) -> Option<&'static str> {
        let i = self.of(rng, |k| k == Kind::Type { sized: true })?;
        Some(self.use_param(i))
    }

    fn any_type_param(&mut self, rng: &mut Rng) -> Option<&'static str> {
        let i = self.of(rng, |k| matches!(k, Kind::Type { .. }))?;
        Some(self.use_param(i))
    }

    fn usize_const(&mut self, rng: &mut Rng) -> Option<&'static str> {
        self.of(rng, |k| k == Kind::Const { ty: "usize" })
            .map(|i| self.params[i].name)
    }
}

/// Whether `ty` names the parameter `name` (`T`, not the `T` of `Tr`).
fn names_param(ty: &str, name: &str) -> bool {
    let word = |c: char| c.is_alphanumeric() || c == '_' || c == '#';
    ty.match_indices(name).any(|(at, _)| {
        !ty[..at].chars().next_back().map_or(false, word)
            && !ty[at + name.len()..].chars().next().map_or(false, word)
    })
}

/// A generated type: its text, and the type it names with aliases, type
/// macros, parentheses and `Same` projections resolved (`boxed!((T))` and
/// `<Box<T> as Same>::Out` are both `Box<T>`), which is what rustc compares
/// bounds by.
struct Ty {
    text: String,
    canon: String,
}

impl Ty {
    fn new(text: String, canon: String) -> Ty {
        Ty { text, canon }
    }

    fn same(text: &str) -> Ty {
        Ty::new(text.to_string(), text.to_string())
    }

    /// `text` and `canon` each with the parts' texts and canonical forms in
    /// place of `{}`.
    fn of(text: &str, canon: &str, parts: &[&Ty]) -> Ty {
        let fill = |pattern: &str, part: fn(&Ty) -> &str| {
            let mut out = String::new();
            let mut rest = pattern;
            for p in parts {
                let at = rest.find("{}").expect("a slot per part");
                out.push_str(&rest[..at]);
                out.push_str(part(p));
                rest = &rest[at + 2..];
            }
            out.push_str(rest);
            out
        };
        Ty::new(fill(text, |t| &t.text), fill(canon, |t| &t.canon))
    }
}

/// Spellings of `Cursor<Vec<u8>>` and other cursors, with their canonical
/// forms.
const CURSORS: &[(&str, &str)] = &[
    ("Cursor<Vec<u8>>", "Cursor<Vec<u8>>"),
    ("io::Cursor<Vec<u8>>", "Cursor<Vec<u8>>"),
    ("::std::io::Cursor<::std::vec::Vec<u8>>", "Cursor<Vec<u8>>"),
    ("Bytes", "Cursor<Vec<u8>>"),
    ("Cursor<[u8; 4]>", "Cursor<[u8; 4]>"),
    ("Cursor<Box<[u8]>>", "Cursor<Box<[u8]>>"),
];

/// A type that implements all four traits once the enum's type parameters
/// are `Cursor<Vec<u8>>`.
fn io_type(rng: &mut Rng, scope: &mut Scope, depth: usize) -> Ty {
    let leaf = depth == 0 || rng.chance(35);
    loop {
        let choice = if leaf { rng.below(4) } else { rng.below(11) };
        let ty = match choice {
            0 => {
                let (text, canon) = CURSORS[rng.below(CURSORS.len())];
                Some(Ty::new(text.to_string(), canon.to_string()))
            }
            1 => scope.sized_type(rng).map(Ty::same),
            2 => scope
                .usize_const(rng)
                .map(|n| Ty::same(&format!("Cursor<[u8; {}]>", n))),
            3 => {
                let inner = any_type(rng, scope, depth.min(2));
                Some(Ty::of("W<{}>", "W<{}>", &[&inner]))
            }
            4 => {
                let inner = io_type(rng, scope, depth - 1);
                Some(Ty::of("Box<{}>", "Box<{}>", &[&inner]))
            }
            5 => scope.lifetime(rng).map(|l| {
                let inner = io_type(rng, scope, depth - 1);
                scope.reference(l, "mut ", &inner)
            }),
            6 => scope.any_type_param(rng).map(|t| match rng.below(3) {
                0 => Ty::same(&format!("Box<{}>", t)),
                1 => Ty::same(&format!("W<Box<{}>>", t)),
                _ => match scope.lifetime(rng) {
                    Some(l) => scope.reference(l, "mut ", &Ty::same(t)),
                    None => Ty::same(&format!("Box<{}>", t)),
                },
            }),
            7 => {
                let inner = io_type(rng, scope, depth - 1);
                Some(Ty::of("<{} as Same>::Out", "{}", &[&inner]))
            }
            8 => {
                let inner = io_type(rng, scope, depth - 1);
                Some(Ty::of("({})", "{}", &[&inner]))
            }
            9 => {
                let inner = io_type(rng, scope, depth - 1);
                Some(Ty::of("boxed!({})", "Box<{}>", &[&inner]))
            }
            _ => scope
                .lifetime(rng)
                .map(|l| Ty::same(&format!("Cursor<&{} mut [u8]>", l))),
        };
        if let Some(ty) = ty {
            return ty;
        }
    }
}

/// Any sized type, for `W<…>`, which implements the traits whatever it holds.
fn any_type(rng: &mut Rng, scope: &mut Scope, depth: usize) -> Ty {
    let leaf = depth == 0 || rng.chance(30);
    loop {
        let choice = if leaf { rng.below(4) } else { rng.below(15) };
        let next = |rng: &mut Rng, scope: &mut Scope| any_type(rng, scope, depth - 1);
        let ty = match choice {
            0 => {
                let (text, canon) = [
                    ("u8", "u8"),
                    ("()", "()"),
                    ("String", "String"),
                    ("::std::string::String", "String"),
                    ("&'static str", "&'static str"),
                ][rng.below(5)];
                Some(Ty::new(text.to_string(), canon.to_string()))
            }
            1 => scope.sized_type(rng).map(Ty::same),
            2 => scope
                .usize_const(rng)
                .map(|n| Ty::same(&format!("[u8; {}]", n))),
            3 => scope.lifetime(rng).map(|l| Ty::same(&format!("&{} u8", l))),
            4 => {
                let inner = next(rng, scope);
                Some(Ty::of("Vec<{}>", "Vec<{}>", &[&inner]))
            }
            5 => {
                let (a, b) = (next(rng, scope), next(rng, scope));
                Some(Ty::of("({}, {})", "({}, {})", &[&a, &b]))
            }
            6 => {
                let (text, canon) = match scope.usize_const(rng) {
                    Some(n) if rng.chance(50) => (format!("{{ {} }}", n), n.to_string()),
                    Some(n) => (n.to_string(), n.to_string()),
                    None => ("3".to_string(), "3".to_string()),
                };
                let inner = next(rng, scope);
                Some(Ty::of(
                    &format!("[{{}}; {}]", text),
                    &format!("[{{}}; {}]", canon),
                    &[&inner],
                ))
            }
            7 => {
                let (a, b) = (next(rng, scope), next(rng, scope));
                Some(Ty::of("fn({}) -> {}", "fn({}) -> {}", &[&a, &b]))
            }
            8 => Some(match scope.lifetime(rng) {
                Some(l) => {
                    let inner = next(rng, scope);
                    let pattern = format!("Box<dyn Fn(&{{}}) + {}>", l);
                    Ty::of(&pattern, &pattern, &[&inner])
                }
                None => Ty::same("Box<dyn for<'x> Fn(&'x u8) -> &'x u8>"),
            }),
            9 => {
                let inner = next(rng, scope);
                Some(Ty::of("<{} as Same>::Out", "{}", &[&inner]))
            }
            10 => scope.any_type_param(rng).map(|t| match rng.below(3) {
                0 => Ty::same(&format!("*const {}", t)),
                1 => Ty::same(&format!("PhantomData<{}>", t)),
                _ => Ty::same(&format!("Box<{}>", t)),
            }),
            11 => {
                let (a, b) = (next(rng, scope), next(rng, scope));
                Some(Ty::of("pair!({}, {})", "({}, {})", &[&a, &b]))
            }
            12 => {
                let inner = next(rng, scope);
                Some(Ty::of("Option<{}>", "Option<{}>", &[&inner]))
            }
            13 => scope.lifetime(rng).map(|l| {
                let inner = next(rng, scope);
                scope.reference(l, "", &inner)
            }),
            _ => {
                let inner = io_type(rng, scope, depth - 1);
                Some(Ty::of("W<{}>", "W<{}>", &[&inner]))
            }
        };
        if let Some(ty) = ty {
            return ty;
        }
    }
}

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

/// A non-empty subset of the derives, as the user would name them; BufRead
/// needs Read, its supertrait, derived too.
fn derive_attributes(rng: &mut Rng) -> (Vec<&'static str>, Vec<String>) {
    let mut traits: Vec<&'static str> = ["Read", "Write", "Seek", "BufRead"]
        .iter()
        .copied()
        .filter(|_| rng.chance(60))
        .collect();
    if traits.is_empty() {
        traits.push(rng.pick(&["Read", "Write", "Seek"]));
    }
    if traits.contains(&"BufRead") && !traits.contains(&"Read") {
        traits.push("Read");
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
                t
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

fn generate_enum(rng: &mut Rng, k: usize, source: &mut Source, misfit: bool) {
    let params = generate_params(rng);
    let lifetimes: Vec<&str> = params
        .iter()
        .filter(|p| p.kind == Kind::Lifetime)
        .map(|p| p.name)
        .collect();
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
    let mut fragments: Vec<String> = Vec::new();

    let (traits, derives) = derive_attributes(rng);
    let mut attributes: Vec<(bool, String)> = derives.into_iter().map(|d| (true, d)).collect();
    let mut pool = vec![
        "/// A generated enum.",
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
    // Each attribute's piece, and whether it is a derive.
    let mut attribute_pieces: Vec<(usize, bool)> = Vec::new();
    for (only_derived, attribute) in &attributes {
        attribute_pieces.push((source.pieces.len(), *only_derived));
        let line = format!("{}\n", attribute);
        if *only_derived {
            source.derived_only(&line);
        } else {
            source.text(&line);
        }
    }
    // A misfit is mostly an enum with a variant that does not fit, else an
    // enum without variants, a struct or a union.
    let (keyword, empty) = match if misfit { rng.below(20) } else { 19 } {
        0 | 1 => ("enum", true),
        2 => ("struct", false),
        3 => ("union", false),
        _ => ("enum", false),
    };
    let has_variants = keyword == "enum" && !empty;

    let mut scope = Scope {
        params: &params,
        used: vec![false; params.len()],
        recording: true,
        outlives: Vec::new(),
    };
    let mut names: Vec<&str> = VARIANT_NAMES.to_vec();
    let mut bounded: Vec<Ty> = Vec::new();
    let mut written: Vec<String> = Vec::new();
    let variants = if has_variants { 1 + rng.below(5) } else { 0 };
    // A misfit has one variant that the derives reject, and maybe a later
    // one, which must go unreported: only the first problem is.
    let bad = if misfit && has_variants {
        Some(rng.below(variants))
    } else {
        None
    };
    let also_bad = bad
        .filter(|&b| b + 1 < variants && rng.chance(30))
        .map(|b| b + 1 + rng.below(variants - b - 1));
    let mut lines: Vec<(String, Option<Reported>)> = Vec::new();
    for v in 0..variants {
        let name = names.remove(rng.below(names.len()));
        // Never the only variant: rustc removes it before the derive runs.
        let removed = v > 0 && rng.chance(10) && bad != Some(v) && also_bad != Some(v);
        scope.recording = !removed;
        let mut line = String::from("    ");
        if removed {
            line.push_str("#[cfg(any())] ");
        }
        let start = line.len();
        line.push_str(rng.pick(&["", "", "", "/// One variant.\n    ", "#[allow(unused)] "]));
        if bad == Some(v) || also_bad == Some(v) {
            let (text, marked, message) = misfit_variant(rng, &mut scope, name);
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
            lines.push((line, error));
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
                let ty = io_type(rng, &mut scope, 3);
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
            fragments.push(ty);
            format!("$t{}", fragments.len() - 1)
        } else {
            ty
        };
        line.push_str(&format!("{}({}{}{}),\n", name, field_attribute, ty, comma));
        lines.push((line, None));
    }
    let unused: Vec<&str> = params
        .iter()
        .zip(&scope.used)
        .filter(|(p, used)| !**used && !matches!(p.kind, Kind::Const { .. }))
        .map(|(p, _)| p.name)
        .collect();
    if !unused.is_empty() && has_variants {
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
        lines.push((keep, None));
    }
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
    let header_vis = if through_macro { "$v " } else { vis };
    let mut header = format!("{}{} {}", header_vis, keyword, name);
    if !declared.is_empty() || rng.chance(5) {
        header.push('<');
        header.push_str(&declared.join(", "));
        if !declared.is_empty() && rng.chance(20) {
            header.push(',');
        }
        header.push('>');
    }
    let predicates = where_predicates(rng, &params, &scope.outlives);
    if !predicates.is_empty() {
        header.push_str("\nwhere\n    ");
        header.push_str(&predicates.join(",\n    "));
        if rng.chance(50) {
            header.push(',');
        }
    }
    header.push_str("\n{\n");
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

    if !lines.is_empty() && rng.chance(30) {
        // No comma after the last variant.
        let last = &mut lines.last_mut().expect("at least one variant").0;
        let comma = last.rfind(",\n").unwrap();
        last.replace_range(comma..comma + 1, "");
    }
    for (line, error) in lines {
        source.push(false, &line, error);
    }
    source.text("}\n");
    if empty {
        // The whole item as the derive got it: from its first attribute, or
        // from its visibility or keyword without one, to the closing brace.
        // A derive gets every attribute but its own derive attribute and
        // the derive attributes before that one.
        let end: usize = source.pieces[header_piece..]
            .iter()
            .map(|p| p.text.len())
            .sum();
        for &(derive_piece, is_derive) in &attribute_pieces {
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
    if through_macro {
        let matchers: Vec<String> = (0..fragments.len())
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
            fragments.join(", ")
        ));
    }
    if misfit {
        // No impl to use.
        if in_module {
            source.text("}\n");
        }
        source.text("\n");
        return;
    }

    // The enum at concrete arguments under each derived trait: the impls
    // must hold for types that implement the traits.
    let mut arguments: Vec<String> = Vec::new();
    for param in &params {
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
        name.clone()
    } else {
        format!("{}<{}>", name, arguments[..given].join(", "))
    };
    let mut check = format!("pub fn check_{}() {{\n", k);
    for t in &traits {
        check.push_str(&format!(
            "    fn {lower}<X: ::std::io::{t}>() {{}}\n    {lower}::<{instance}>();\n",
            lower = t.to_lowercase(),
            t = t,
            instance = instance
        ));
    }
    check.push_str("}\n");
    source.derived_only(&check);
    if in_module {
        source.text("}\n");
    }
    source.text("\n");
}

const EXPECTED_ENUM: &str = "expected `enum`";
const NO_VARIANTS: &str = "may not be used on enums without variants";
const DISCRIMINANTS: &str = "may not be used on enums with discriminants";
const ZERO_FIELDS: &str = "may not be used on enums with variants with zero fields";
const MULTIPLE_FIELDS: &str = "may not be used on enums with variants with multiple fields";
const NAMED_FIELDS: &str = "may not be used on enums with variants with named fields";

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

/// The crate is compiled with rustc's JSON diagnostics; every error that
/// the derives report must be one of the expected ones, and each expected
/// one must be reported, at exactly its byte range. rustc reports other
/// errors in these crates of its own (a discriminant beside tuple
/// variants, a parameter that only a rejected variant used), which are not
/// what the test is about.
#[test]
fn generated_misfits_are_marked_exactly() {
    let rounds = env_number("IOFWD_GENERATED_ROUNDS").unwrap_or(4);
    let first = env_number("IOFWD_GENERATED_SEED").unwrap_or(1);
    let seeds: Vec<u64> = (0..rounds).map(|i| first + i).collect();
    let dir = scratch_dir().join("generated");
    fs::create_dir_all(&dir).unwrap();
    assert_all_ok(par_map(&seeds, |&seed| {
        let crate_ = generate_crate(seed, true);
        let path = dir.join(format!("misfits_{}.rs", seed));
        let text = crate_.render(true);
        fs::write(&path, &text).unwrap();
        let reported = match reported_errors(&path) {
            Ok(reported) => reported,
            Err(report) => return Some(format!("seed {}: {}", seed, report)),
        };
        let expected = crate_.errors();
        if reported == expected {
            let _ = fs::remove_file(&path);
            return None;
        }
        let show = |errors: &[Reported], other: &[Reported]| {
            errors
                .iter()
                .filter(|e| !other.contains(e))
                .map(|(message, range)| {
                    format!(
                        "  {} at {} `{}`\n",
                        message,
                        line_column(&text, range.start),
                        &text[range.clone()]
                    )
                })
                .collect::<String>()
        };
        Some(format!(
            "seed {}: {} holds other errors than expected\nexpected, not reported:\n{}reported, not expected:\n{}",
            seed,
            path.display(),
            show(&expected, &reported),
            show(&reported, &expected)
        ))
    }));
}

/// The derives' errors in one compile of `file`: message and byte range of
/// the primary span, each once (rustc prints a repeated error once).
fn reported_errors(file: &Path) -> Result<Vec<Reported>, String> {
    let out_dir = file.with_extension("out");
    fs::create_dir_all(&out_dir).unwrap();
    let output = Command::new(rustc())
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "lib",
            "--emit=metadata",
        ])
        .args(["--error-format=json", "-A", "dead_code"])
        .arg("--out-dir")
        .arg(&out_dir)
        .arg("--extern")
        .arg(format!(
            "{}={}",
            extern_name(),
            proc_macro_artifact().display()
        ))
        .arg(file)
        .output()
        .map_err(|e| format!("cannot run rustc: {}", e))?;
    let _ = fs::remove_dir_all(&out_dir);
    if !output.stdout.is_empty() {
        return Err(format!(
            "the proc macro printed to standard output:\n{}",
            String::from_utf8_lossy(&output.stdout)
        ));
    }
    let mut errors = Vec::new();
    for line in String::from_utf8_lossy(&output.stderr).lines() {
        let message = match json_string_field(line, "message") {
            Some(message) => message,
            None => continue,
        };
        let ours = [
            EXPECTED_ENUM,
            NO_VARIANTS,
            DISCRIMINANTS,
            ZERO_FIELDS,
            MULTIPLE_FIELDS,
            NAMED_FIELDS,
        ]
        .iter()
        .copied()
        .find(|m| *m == message);
        let ours = match ours {
            Some(ours) => ours,
            None if message.contains("proc-macro derive") => {
                return Err(format!("a derive failed: {}", message));
            }
            None => continue,
        };
        let spans = &line[line.find("\"spans\":[").ok_or("an error without spans")?..];
        let number = |key: &str| -> Result<usize, String> {
            let at = spans.find(key).ok_or(format!("a span without {}", key))? + key.len();
            let digits: String = spans[at..]
                .chars()
                .take_while(char::is_ascii_digit)
                .collect();
            digits
                .parse()
                .map_err(|_| format!("a span whose {} is not a number", key))
        };
        let error = (ours, number("\"byte_start\":")?..number("\"byte_end\":")?);
        if !errors.contains(&error) {
            errors.push(error);
        }
    }
    errors.sort_by_key(|(message, range)| (range.start, range.end, *message));
    Ok(errors)
}

fn line_column(text: &str, offset: usize) -> String {
    let before = &text[..offset];
    let line = before.matches('\n').count() + 1;
    let column = before.len() - before.rfind('\n').map_or(0, |n| n + 1) + 1;
    format!("{}:{}", line, column)
}
