//! The generic parameters of a generated enum and the types its variants
//! wrap.

use super::Rng;

#[derive(Clone, Copy, PartialEq)]
pub enum Kind {
    Lifetime,
    Type { sized: bool },
    Const { ty: &'static str },
}

pub struct Param {
    pub name: &'static str,
    pub kind: Kind,
    pub has_default: bool,
}

/// The parameters in scope for the types of one enum, and which of them the
/// variants generated so far use: rustc rejects an unused lifetime or type
/// parameter.
pub struct Scope<'p> {
    pub params: &'p [Param],
    pub used: Vec<bool>,
    /// Off while generating a variant that `cfg` removes: its types do not
    /// count as uses.
    pub recording: bool,
    /// `(parameter, lifetime)`: what a reference's referent names must be
    /// declared to outlive the reference's lifetime, which rustc infers
    /// neither between two lifetime parameters nor through a projection.
    pub outlives: Vec<(&'static str, &'static str)>,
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

    pub fn names_type_param(&self, ty: &str) -> bool {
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
    pub fn bound_is_ambiguous(&self, ty: &Ty, bounded: &[Ty]) -> bool {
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
pub struct Ty {
    pub text: String,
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
pub fn io_type(rng: &mut Rng, scope: &mut Scope, depth: usize) -> Ty {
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
