//! The build-time baseline of io-forward's default features: its four std
//! derives (`Read`, `Write`, `Seek`, `BufRead`) on syn and quote, as such a
//! crate usually is, writing the same impls: every method io-forward
//! forwards and the same bounds on the wrapped types. The parts are those
//! of bench/baseline (the derive of all twelve) that the std derives use.
//! Only its build is measured (bench/baseline/check shows the output is the
//! same), so its errors are plain `syn::Error`s.

use std::collections::HashSet;

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2, TokenTree};
use quote::{quote, ToTokens};
use syn::{parse_macro_input, Data, DeriveInput, Error, Fields, Generics, Ident, Type, Variant};

macro_rules! derives {
    ($($name:ident => $function:ident, $table:ident;)*) => {$(
        #[proc_macro_derive($name)]
        pub fn $function(input: TokenStream) -> TokenStream {
            derive(input, $table)
        }
    )*};
}

derives! {
    Read => derive_read, read;
    Write => derive_write, write;
    Seek => derive_seek, seek;
    BufRead => derive_buf_read, buf_read;
}

// --- The traits -------------------------------------------------------------

/// One forwarded method: `fn name(&mut self, args…) -> ret`, `ret` empty for
/// `()`.
struct Method {
    name: Ident,
    args: Vec<(Ident, TokenStream2)>,
    ret: TokenStream2,
}

/// A derived trait: its path and the methods forwarded.
struct Trait {
    path: TokenStream2,
    methods: Vec<Method>,
}

/// A trait's table.
type Table = fn() -> Trait;

fn method(name: &str, args: Vec<(&str, TokenStream2)>, ret: TokenStream2) -> Method {
    let ident = |s: &str| Ident::new(s, Span::call_site());
    let args = args.into_iter().map(|(arg, ty)| (ident(arg), ty)).collect();
    Method {
        name: ident(name),
        args,
        ret,
    }
}

/// `::std::io::Result<t>`.
fn res(t: TokenStream2) -> TokenStream2 {
    quote!(::std::io::Result<#t>)
}

// One table per trait, a method a line, in the order io-forward forwards them.

#[rustfmt::skip]
fn read() -> Trait {
    Trait {
        path: quote!(::std::io::Read),
        methods: vec![
            method("read", vec![("buf", quote!(&mut [u8]))], res(quote!(usize))),
            method("read_vectored", vec![("bufs", quote!(&mut [::std::io::IoSliceMut<'_>]))], res(quote!(usize))),
            method("read_to_end", vec![("buf", quote!(&mut ::std::vec::Vec<u8>))], res(quote!(usize))),
            method("read_to_string", vec![("buf", quote!(&mut ::std::string::String))], res(quote!(usize))),
            method("read_exact", vec![("buf", quote!(&mut [u8]))], res(quote!(()))),
        ],
    }
}

#[rustfmt::skip]
fn write() -> Trait {
    Trait {
        path: quote!(::std::io::Write),
        methods: vec![
            method("write", vec![("buf", quote!(&[u8]))], res(quote!(usize))),
            method("write_vectored", vec![("bufs", quote!(&[::std::io::IoSlice<'_>]))], res(quote!(usize))),
            method("flush", vec![], res(quote!(()))),
            method("write_all", vec![("buf", quote!(&[u8]))], res(quote!(()))),
            method("write_fmt", vec![("fmt", quote!(::std::fmt::Arguments<'_>))], res(quote!(()))),
        ],
    }
}

#[rustfmt::skip]
fn seek() -> Trait {
    Trait {
        path: quote!(::std::io::Seek),
        methods: vec![
            method("seek", vec![("pos", quote!(::std::io::SeekFrom))], res(quote!(u64))),
        ],
    }
}

#[rustfmt::skip]
fn buf_read() -> Trait {
    Trait {
        path: quote!(::std::io::BufRead),
        methods: vec![
            method("fill_buf", vec![], res(quote!(&[u8]))),
            method("consume", vec![("amt", quote!(usize))], quote!()),
            method("read_until", vec![("byte", quote!(u8)), ("buf", quote!(&mut ::std::vec::Vec<u8>))], res(quote!(usize))),
            method("read_line", vec![("buf", quote!(&mut ::std::string::String))], res(quote!(usize))),
        ],
    }
}

impl Method {
    fn signature(&self) -> TokenStream2 {
        let name = &self.name;
        let args = self.args.iter().map(|(arg, ty)| quote!(, #arg: #ty));
        let ret = &self.ret;
        let arrow = if ret.is_empty() {
            None
        } else {
            Some(quote!(->))
        };
        quote!(fn #name(&mut self #(#args)*) #arrow #ret)
    }
}

// --- The derives ------------------------------------------------------------

fn derive(input: TokenStream, table: Table) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    expand(&input, table)
        .unwrap_or_else(Error::into_compile_error)
        .into()
}

fn expand(input: &DeriveInput, table: Table) -> syn::Result<TokenStream2> {
    let variants = variants(input)?;
    let Trait { path, methods } = table();
    let name = &input.ident;

    let items = methods.iter().map(|m| {
        let method = &m.name;
        let args: Vec<_> = m.args.iter().map(|(arg, _)| arg).collect();
        let arms = variants.iter().map(|(v, ty)| {
            let v = &v.ident;
            quote!(#name::#v(x) => <#ty as #path>::#method(x #(, #args)*),)
        });
        let signature = m.signature();
        quote! {
            #[inline]
            #signature {
                match self { #(#arms)* }
            }
        }
    });

    let (impl_generics, ty_generics, _) = input.generics.split_for_impl();
    let where_clause = where_clause(&input.generics, bounds(input, &variants, &path));
    Ok(quote! {
        #[automatically_derived]
        impl #impl_generics #path for #name #ty_generics #where_clause {
            #(#items)*
        }
    })
}

/// The enum's variants, each with the one type it wraps, or an error at the
/// first that does not fit.
fn variants(input: &DeriveInput) -> syn::Result<Vec<(&Variant, &Type)>> {
    let data = match &input.data {
        Data::Enum(data) => data,
        Data::Struct(s) => return Err(Error::new(s.struct_token.span, "expected `enum`")),
        Data::Union(u) => return Err(Error::new(u.union_token.span, "expected `enum`")),
    };
    if data.variants.is_empty() {
        return Err(Error::new(
            data.brace_token.span,
            "may not be used on enums without variants",
        ));
    }
    let fields = |v: &Variant, what: &str| {
        Error::new_spanned(
            v,
            format!("may not be used on enums with variants with {}", what),
        )
    };
    data.variants
        .iter()
        .map(|v| {
            if let Some((_, discriminant)) = &v.discriminant {
                return Err(Error::new_spanned(
                    discriminant,
                    "may not be used on enums with discriminants",
                ));
            }
            match &v.fields {
                Fields::Unnamed(f) if f.unnamed.len() == 1 => Ok((v, &f.unnamed[0].ty)),
                f if f.is_empty() => Err(fields(v, "zero fields")),
                Fields::Named(f) if f.named.len() == 1 => Err(fields(v, "named fields")),
                _ => Err(fields(v, "multiple fields")),
            }
        })
        .collect()
}

/// The bounds on the wrapped types: `Type: Trait` for one that mentions a
/// type parameter (unless it names the enum, whose impl this is); each type
/// once.
fn bounds(
    input: &DeriveInput,
    variants: &[(&Variant, &Type)],
    path: &TokenStream2,
) -> Vec<TokenStream2> {
    let params: Vec<&Ident> = input.generics.type_params().map(|p| &p.ident).collect();
    let mut seen = HashSet::new();
    let mut bounds = Vec::new();
    for (_, ty) in variants {
        let tokens = ty.to_token_stream();
        let generic = mentions(tokens.clone(), &|i| params.contains(&i));
        if !generic || !seen.insert(tokens.to_string()) {
            continue;
        }
        if mentions(tokens.clone(), &|i| *i == input.ident || i == "Self") {
            continue;
        }
        // A bare `for<'a> fn(&'a T)` would lend its `for<'a>` to the whole
        // predicate.
        let bounded = match ty {
            Type::BareFn(f) if f.lifetimes.is_some() => quote!((#tokens)),
            _ => tokens,
        };
        bounds.push(quote!(#bounded: #path));
    }
    bounds
}

/// Whether an identifier of `tokens`, at any depth, passes `hit`.
fn mentions(tokens: TokenStream2, hit: &dyn Fn(&Ident) -> bool) -> bool {
    tokens.into_iter().any(|t| match t {
        TokenTree::Ident(i) => hit(&i),
        TokenTree::Group(g) => mentions(g.stream(), hit),
        _ => false,
    })
}

/// `where` with the enum's own predicates and then `more`, or nothing.
fn where_clause(generics: &Generics, more: Vec<TokenStream2>) -> TokenStream2 {
    let own = generics
        .where_clause
        .iter()
        .flat_map(|w| w.predicates.iter());
    let all: Vec<TokenStream2> = own.map(ToTokens::to_token_stream).chain(more).collect();
    if all.is_empty() {
        quote!()
    } else {
        quote!(where #(#all),*)
    }
}
