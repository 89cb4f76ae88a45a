//! The build-time baseline: io-forward's derives written on syn and quote, as
//! such a crate usually is. The same derives (std's `Read`, `Write`, `Seek`
//! and `BufRead`; tokio's and futures-io's async traits, which read
//! `#[io_forward(tokio = "…", futures_io = "…")]`; the I/O handle traits,
//! each on its platform, bench/py/build.py checks the list against the table
//! of derives) and the `#[pinned]`
//! attribute write the same impls as io-forward: every method io-forward
//! forwards, the same bounds on the wrapped types, `Unpin` for the async
//! derives, and the same pin projection and guards. Only its build is
//! measured (check/ shows the output is the same), so its errors are plain
//! `syn::Error`s.

use std::collections::HashSet;

use proc_macro::TokenStream;
use proc_macro2::{Span, TokenStream as TokenStream2, TokenTree};
use quote::{format_ident, quote, quote_spanned, ToTokens};
use syn::ext::IdentExt;
use syn::punctuated::Punctuated;
use syn::spanned::Spanned;
use syn::{
    parse_macro_input, parse_quote, Attribute, Data, DeriveInput, Error, Fields, GenericParam,
    Generics, Ident, Lifetime, LifetimeDef, Lit, Meta, NestedMeta, Path, Token, Type, Variant,
};

use Receiver::{Mut, Pinned, Ref};

macro_rules! derives {
    ($($name:ident $(($helper:ident))? => $function:ident, $family:ident, $table:ident;)*) => {$(
        #[proc_macro_derive($name $(, attributes($helper))?)]
        pub fn $function(input: TokenStream) -> TokenStream {
            derive(input, Family::$family, $table, stringify!($name))
        }
    )*};
}

derives! {
    Read => derive_read, Std, read;
    Write => derive_write, Std, write;
    Seek => derive_seek, Std, seek;
    BufRead => derive_buf_read, Std, buf_read;
    AsyncRead(io_forward) => derive_async_read, Tokio, tokio_read;
    AsyncWrite(io_forward) => derive_async_write, Tokio, tokio_write;
    AsyncBufRead(io_forward) => derive_async_buf_read, Tokio, tokio_buf_read;
    AsyncSeek(io_forward) => derive_async_seek, Tokio, tokio_seek;
    FuturesAsyncRead(io_forward) => derive_futures_async_read, FuturesIo, futures_read;
    FuturesAsyncWrite(io_forward) => derive_futures_async_write, FuturesIo, futures_write;
    FuturesAsyncBufRead(io_forward) => derive_futures_async_buf_read, FuturesIo, futures_buf_read;
    FuturesAsyncSeek(io_forward) => derive_futures_async_seek, FuturesIo, futures_seek;
    AsFd => derive_as_fd, Std, as_fd;
    AsRawFd => derive_as_raw_fd, Std, as_raw_fd;
    AsHandle => derive_as_handle, Std, as_handle;
    AsRawHandle => derive_as_raw_handle, Std, as_raw_handle;
    AsSocket => derive_as_socket, Std, as_socket;
    AsRawSocket => derive_as_raw_socket, Std, as_raw_socket;
}

/// The async derives, which `#[pinned]` looks for among the enum's derives.
const ASYNC_DERIVES: [&str; 8] = [
    "AsyncRead",
    "AsyncWrite",
    "AsyncBufRead",
    "AsyncSeek",
    "FuturesAsyncRead",
    "FuturesAsyncWrite",
    "FuturesAsyncBufRead",
    "FuturesAsyncSeek",
];

// --- The traits -------------------------------------------------------------

#[derive(Clone, Copy, PartialEq)]
enum Family {
    Std,
    Tokio,
    FuturesIo,
}

#[derive(Clone, Copy)]
enum Receiver {
    Ref,
    Mut,
    Pinned,
}

/// One forwarded method: `fn name(receiver, args…) -> ret`, `ret` empty for `()`.
struct Method {
    receiver: Receiver,
    name: Ident,
    args: Vec<(Ident, TokenStream2)>,
    ret: TokenStream2,
}

/// A derived trait: its path, the methods forwarded, and for a trait of one
/// platform its `cfg` predicate and the derive's name.
struct Trait {
    path: TokenStream2,
    methods: Vec<Method>,
    platform: Option<(&'static str, &'static str)>,
}

/// A trait's table, given the path of its crate (empty for std).
type Table = fn(&TokenStream2) -> Trait;

fn method(
    receiver: Receiver,
    name: &str,
    args: Vec<(&str, TokenStream2)>,
    ret: TokenStream2,
) -> Method {
    let ident = |s: &str| Ident::new(s, Span::call_site());
    let args = args.into_iter().map(|(arg, ty)| (ident(arg), ty)).collect();
    Method {
        receiver,
        name: ident(name),
        args,
        ret,
    }
}

/// `::std::io::Result<t>`.
fn res(t: TokenStream2) -> TokenStream2 {
    quote!(::std::io::Result<#t>)
}

/// `::std::task::Poll<::std::io::Result<t>>`.
fn poll(t: TokenStream2) -> TokenStream2 {
    quote!(::std::task::Poll<::std::io::Result<#t>>)
}

fn cx() -> (&'static str, TokenStream2) {
    ("cx", quote!(&mut ::std::task::Context<'_>))
}

// One table per trait, a method a line, in the order io-forward forwards them.

#[rustfmt::skip]
fn read(_: &TokenStream2) -> Trait {
    Trait {
        path: quote!(::std::io::Read),
        methods: vec![
            method(Mut, "read", vec![("buf", quote!(&mut [u8]))], res(quote!(usize))),
            method(Mut, "read_vectored", vec![("bufs", quote!(&mut [::std::io::IoSliceMut<'_>]))], res(quote!(usize))),
            method(Mut, "read_to_end", vec![("buf", quote!(&mut ::std::vec::Vec<u8>))], res(quote!(usize))),
            method(Mut, "read_to_string", vec![("buf", quote!(&mut ::std::string::String))], res(quote!(usize))),
            method(Mut, "read_exact", vec![("buf", quote!(&mut [u8]))], res(quote!(()))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn write(_: &TokenStream2) -> Trait {
    Trait {
        path: quote!(::std::io::Write),
        methods: vec![
            method(Mut, "write", vec![("buf", quote!(&[u8]))], res(quote!(usize))),
            method(Mut, "write_vectored", vec![("bufs", quote!(&[::std::io::IoSlice<'_>]))], res(quote!(usize))),
            method(Mut, "flush", vec![], res(quote!(()))),
            method(Mut, "write_all", vec![("buf", quote!(&[u8]))], res(quote!(()))),
            method(Mut, "write_fmt", vec![("fmt", quote!(::std::fmt::Arguments<'_>))], res(quote!(()))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn seek(_: &TokenStream2) -> Trait {
    Trait {
        path: quote!(::std::io::Seek),
        methods: vec![
            method(Mut, "seek", vec![("pos", quote!(::std::io::SeekFrom))], res(quote!(u64))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn buf_read(_: &TokenStream2) -> Trait {
    Trait {
        path: quote!(::std::io::BufRead),
        methods: vec![
            method(Mut, "fill_buf", vec![], res(quote!(&[u8]))),
            method(Mut, "consume", vec![("amt", quote!(usize))], quote!()),
            method(Mut, "read_until", vec![("byte", quote!(u8)), ("buf", quote!(&mut ::std::vec::Vec<u8>))], res(quote!(usize))),
            method(Mut, "read_line", vec![("buf", quote!(&mut ::std::string::String))], res(quote!(usize))),
        ],
        platform: None,
    }
}

/// A handle trait of one platform: its one method takes `&self` and returns
/// `ret`, all under `::std::os::<os>::io`.
fn handle(os: &'static str, name: &'static str, method_name: &str, ret: &str) -> Trait {
    let module = Ident::new(os, Span::call_site());
    let trait_name = Ident::new(name, Span::call_site());
    let ret = Ident::new(ret, Span::call_site());
    let borrowed = ret.to_string().starts_with("Borrowed");
    let ret = if borrowed {
        quote!(::std::os::#module::io::#ret<'_>)
    } else {
        quote!(::std::os::#module::io::#ret)
    };
    Trait {
        path: quote!(::std::os::#module::io::#trait_name),
        methods: vec![method(Ref, method_name, vec![], ret)],
        platform: Some((os, name)),
    }
}

fn as_fd(_: &TokenStream2) -> Trait {
    handle("unix", "AsFd", "as_fd", "BorrowedFd")
}

fn as_raw_fd(_: &TokenStream2) -> Trait {
    handle("unix", "AsRawFd", "as_raw_fd", "RawFd")
}

fn as_handle(_: &TokenStream2) -> Trait {
    handle("windows", "AsHandle", "as_handle", "BorrowedHandle")
}

fn as_raw_handle(_: &TokenStream2) -> Trait {
    handle("windows", "AsRawHandle", "as_raw_handle", "RawHandle")
}

fn as_socket(_: &TokenStream2) -> Trait {
    handle("windows", "AsSocket", "as_socket", "BorrowedSocket")
}

fn as_raw_socket(_: &TokenStream2) -> Trait {
    handle("windows", "AsRawSocket", "as_raw_socket", "RawSocket")
}

#[rustfmt::skip]
fn tokio_read(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::io::AsyncRead),
        methods: vec![
            method(Pinned, "poll_read", vec![cx(), ("buf", quote!(&mut #krate::io::ReadBuf<'_>))], poll(quote!(()))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn tokio_write(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::io::AsyncWrite),
        methods: vec![
            method(Pinned, "poll_write", vec![cx(), ("buf", quote!(&[u8]))], poll(quote!(usize))),
            method(Pinned, "poll_flush", vec![cx()], poll(quote!(()))),
            method(Pinned, "poll_shutdown", vec![cx()], poll(quote!(()))),
            method(Pinned, "poll_write_vectored", vec![cx(), ("bufs", quote!(&[::std::io::IoSlice<'_>]))], poll(quote!(usize))),
            method(Ref, "is_write_vectored", vec![], quote!(bool)),
        ],
        platform: None,
    }
}

fn tokio_buf_read(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::io::AsyncBufRead),
        methods: buf_read_methods(),
        platform: None,
    }
}

#[rustfmt::skip]
fn tokio_seek(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::io::AsyncSeek),
        methods: vec![
            method(Pinned, "start_seek", vec![("position", quote!(::std::io::SeekFrom))], res(quote!(()))),
            method(Pinned, "poll_complete", vec![cx()], poll(quote!(u64))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn futures_read(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::AsyncRead),
        methods: vec![
            method(Pinned, "poll_read", vec![cx(), ("buf", quote!(&mut [u8]))], poll(quote!(usize))),
            method(Pinned, "poll_read_vectored", vec![cx(), ("bufs", quote!(&mut [::std::io::IoSliceMut<'_>]))], poll(quote!(usize))),
        ],
        platform: None,
    }
}

#[rustfmt::skip]
fn futures_write(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::AsyncWrite),
        methods: vec![
            method(Pinned, "poll_write", vec![cx(), ("buf", quote!(&[u8]))], poll(quote!(usize))),
            method(Pinned, "poll_write_vectored", vec![cx(), ("bufs", quote!(&[::std::io::IoSlice<'_>]))], poll(quote!(usize))),
            method(Pinned, "poll_flush", vec![cx()], poll(quote!(()))),
            method(Pinned, "poll_close", vec![cx()], poll(quote!(()))),
        ],
        platform: None,
    }
}

fn futures_buf_read(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::AsyncBufRead),
        methods: buf_read_methods(),
        platform: None,
    }
}

#[rustfmt::skip]
fn futures_seek(krate: &TokenStream2) -> Trait {
    Trait {
        path: quote!(#krate::AsyncSeek),
        methods: vec![
            method(Pinned, "poll_seek", vec![cx(), ("pos", quote!(::std::io::SeekFrom))], poll(quote!(u64))),
        ],
        platform: None,
    }
}

/// Both families' `AsyncBufRead`.
fn buf_read_methods() -> Vec<Method> {
    vec![
        method(Pinned, "poll_fill_buf", vec![cx()], poll(quote!(&[u8]))),
        method(Pinned, "consume", vec![("amt", quote!(usize))], quote!()),
    ]
}

impl Method {
    fn signature(&self) -> TokenStream2 {
        let name = &self.name;
        let receiver = match self.receiver {
            Ref => quote!(&self),
            Mut => quote!(&mut self),
            Pinned => quote!(self: ::std::pin::Pin<&mut Self>),
        };
        let args = self.args.iter().map(|(arg, ty)| quote!(, #arg: #ty));
        let ret = &self.ret;
        let arrow = if ret.is_empty() {
            None
        } else {
            Some(quote!(->))
        };
        quote!(fn #name(#receiver #(#args)*) #arrow #ret)
    }
}

// --- The derives ------------------------------------------------------------

fn derive(input: TokenStream, family: Family, table: Table, derive: &str) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    expand(&input, family, table, derive)
        .unwrap_or_else(Error::into_compile_error)
        .into()
}

fn expand(
    input: &DeriveInput,
    family: Family,
    table: Table,
    derive: &str,
) -> syn::Result<TokenStream2> {
    let variants = variants(input)?;
    let options = match family {
        Family::Std => Options::default(),
        _ => Options::read(input)?,
    };
    let krate = match family {
        Family::Std => TokenStream2::new(),
        Family::Tokio => options.tokio.unwrap_or_else(|| quote!(::tokio)),
        Family::FuturesIo => options.futures_io.unwrap_or_else(|| quote!(::futures_io)),
    };
    let Trait {
        path,
        methods,
        platform,
    } = table(&krate);
    let name = &input.ident;
    let projection = projection_name(name);
    // Unpinning the enum needs every wrapped value to be `Unpin`; the
    // projection of `#[pinned]` hands each on pinned instead.
    let pinned = options.pinned_by.is_some();
    let unpin = family != Family::Std && !pinned;
    // The derive the marker names writes the projection and its guards.
    let projection_items = match &options.pinned_by {
        Some(writer) if writer == derive => pin_projection(input, &variants),
        _ => TokenStream2::new(),
    };

    let items = methods.iter().map(|m| {
        let (scrutinee, matched, value) = match m.receiver {
            Pinned if pinned => (
                quote!(Self::__io_forward_project(self)),
                &projection,
                quote!(x),
            ),
            Pinned => (
                quote!(::core::pin::Pin::get_mut(self)),
                name,
                quote!(::core::pin::Pin::new(x)),
            ),
            Ref | Mut => (quote!(self), name, quote!(x)),
        };
        let method = &m.name;
        let args: Vec<_> = m.args.iter().map(|(arg, _)| arg).collect();
        let arms = variants.iter().map(|(v, ty)| {
            let v = &v.ident;
            quote!(#matched::#v(x) => <#ty as #path>::#method(#value #(, #args)*),)
        });
        let signature = m.signature();
        quote! {
            #[inline]
            #signature {
                match #scrutinee { #(#arms)* }
            }
        }
    });

    let (impl_generics, ty_generics, _) = input.generics.split_for_impl();
    let where_clause = where_clause(&input.generics, bounds(input, &variants, &path, unpin));
    let item = quote! {
        #projection_items
        #[automatically_derived]
        impl #impl_generics #path for #name #ty_generics #where_clause {
            #(#items)*
        }
    };
    Ok(match platform {
        None => item,
        Some((os, derive)) => {
            let cfg = Ident::new(os, Span::call_site());
            let message = format!(
                "`{}` can be derived only for `cfg({})` targets: `{}` does not exist \
                 on this one",
                derive,
                os,
                path.to_string().replace(' ', "")
            );
            quote! {
                #[cfg(#cfg)]
                #item
                #[cfg(not(#cfg))]
                ::std::compile_error! { #message }
            }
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
/// type parameter (unless it names the enum, whose impl this is), with
/// `+ Unpin` when `unpin`, and `Type: Unpin` alone for any other then;
/// each type once.
fn bounds(
    input: &DeriveInput,
    variants: &[(&Variant, &Type)],
    path: &TokenStream2,
    unpin: bool,
) -> Vec<TokenStream2> {
    let params: Vec<&Ident> = input.generics.type_params().map(|p| &p.ident).collect();
    let mut seen = HashSet::new();
    let mut bounds = Vec::new();
    for (_, ty) in variants {
        let tokens = ty.to_token_stream();
        let generic = mentions(tokens.clone(), &|i| params.contains(&i));
        if !generic && !unpin || !seen.insert(tokens.to_string()) {
            continue;
        }
        let with_trait =
            generic && !mentions(tokens.clone(), &|i| *i == input.ident || i == "Self");
        // A bare `for<'a> fn(&'a T)` would lend its `for<'a>` to the whole
        // predicate.
        let bounded = match ty {
            Type::BareFn(f) if f.lifetimes.is_some() => quote!((#tokens)),
            _ => tokens,
        };
        bounds.push(match (with_trait, unpin) {
            (true, true) => quote!(#bounded: #path + ::std::marker::Unpin),
            (true, false) => quote!(#bounded: #path),
            (false, true) => quote_spanned!(ty.span()=> #bounded: ::std::marker::Unpin),
            (false, false) => continue,
        });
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

/// What the enum's `#[io_forward(…)]` attributes say.
#[derive(Default)]
struct Options {
    tokio: Option<TokenStream2>,
    futures_io: Option<TokenStream2>,
    /// The derive named by the marker `#[pinned]` leaves, `__pinned(Name)`.
    pinned_by: Option<Ident>,
}

impl Options {
    fn read(input: &DeriveInput) -> syn::Result<Self> {
        let mut options = Options::default();
        for attr in input.attrs.iter().filter(|a| a.path.is_ident("io_forward")) {
            let list = match attr.parse_meta()? {
                Meta::List(list) => list,
                meta => {
                    return Err(Error::new_spanned(
                        meta,
                        "expected `#[io_forward(tokio = \"path\")]` or \
                         `#[io_forward(futures_io = \"path\")]`",
                    ))
                }
            };
            for nested in list.nested {
                let entry = match nested {
                    NestedMeta::Meta(Meta::List(marker)) if marker.path.is_ident("__pinned") => {
                        match marker.nested.first() {
                            Some(NestedMeta::Meta(Meta::Path(p))) if p.get_ident().is_some() => {
                                options.pinned_by = p.get_ident().cloned();
                            }
                            _ => return Err(Error::new_spanned(marker, "a malformed marker")),
                        }
                        continue;
                    }
                    NestedMeta::Meta(Meta::NameValue(entry)) => entry,
                    other => {
                        return Err(Error::new_spanned(
                            other,
                            "expected `tokio = \"path\"` or `futures_io = \"path\"`",
                        ))
                    }
                };
                let slot = if entry.path.is_ident("tokio") {
                    &mut options.tokio
                } else if entry.path.is_ident("futures_io") {
                    &mut options.futures_io
                } else {
                    return Err(Error::new_spanned(
                        entry.path,
                        "unknown key: expected `tokio` or `futures_io`",
                    ));
                };
                if slot.is_some() {
                    return Err(Error::new_spanned(entry.path, "given twice"));
                }
                // The path's tokens carry the string's span.
                match entry.lit {
                    Lit::Str(s) => {
                        let path = s.parse::<Path>().map_err(|e| Error::new(s.span(), e))?;
                        *slot = Some(path.into_token_stream());
                    }
                    lit => return Err(Error::new_spanned(lit, "expected a string holding a path")),
                }
            }
        }
        if let Data::Enum(data) = &input.data {
            let inner = data
                .variants
                .iter()
                .flat_map(|v| v.attrs.iter().chain(v.fields.iter().flat_map(|f| &f.attrs)));
            if let Some(attr) = inner.into_iter().find(|a| a.path.is_ident("io_forward")) {
                return Err(Error::new_spanned(
                    attr,
                    "`#[io_forward]` belongs on the enum",
                ));
            }
        }
        Ok(options)
    }
}

// --- #[pinned] --------------------------------------------------------------

/// Lets the async derives below it forward to values that are not `Unpin`:
/// marks the enum with `#[io_forward(__pinned(Name))]`, naming the first
/// async derive, which writes a projection of the pinned enum to its active
/// variant's pinned value, with the guards that make it sound (the enum is
/// `Unpin` only when every wrapped type is, and has no `Drop` impl).
#[proc_macro_attribute]
pub fn pinned(args: TokenStream, item: TokenStream) -> TokenStream {
    let original = TokenStream2::from(item.clone());
    match syn::parse::<DeriveInput>(item).and_then(|input| pin_marker(args.into(), &input)) {
        Ok(tokens) => tokens.into(),
        // The item stays, so that its uses and other errors are reported.
        Err(error) => {
            let error = error.into_compile_error();
            quote!(#original #error).into()
        }
    }
}

fn pin_marker(args: TokenStream2, input: &DeriveInput) -> syn::Result<TokenStream2> {
    if !args.is_empty() {
        return Err(Error::new_spanned(args, "`#[pinned]` takes no arguments"));
    }
    let reader = input
        .attrs
        .iter()
        .find_map(first_async_derive)
        .ok_or_else(|| {
            Error::new(
                Span::call_site(),
                "`#[pinned]` goes above a `#[derive]` of an async derive",
            )
        })?;
    let mut item = input.clone();
    item.attrs
        .push(parse_quote!(#[io_forward(__pinned(#reader))]));
    Ok(quote!(#item))
}

/// The projection of a marked enum and its guards, which the derive the
/// marker names writes before its impl.
fn pin_projection(input: &DeriveInput, variants: &[(&Variant, &Type)]) -> TokenStream2 {
    let name = &input.ident;
    let projection = projection_name(name);
    let guard = format_ident!("__IoForwardDropGuard{}", name.unraw());
    let mut pin_generics = input.generics.clone();
    let pin = Lifetime::new("'__pin", Span::call_site());
    pin_generics
        .params
        .insert(0, GenericParam::Lifetime(LifetimeDef::new(pin)));
    let (pin_params, pin_args, _) = pin_generics.split_for_impl();
    let (impl_generics, ty_generics, _) = input.generics.split_for_impl();
    let where_own = where_clause(&input.generics, Vec::new());
    let idents: Vec<&Ident> = variants.iter().map(|(v, _)| &v.ident).collect();
    let types: Vec<&Type> = variants.iter().map(|(_, ty)| *ty).collect();
    // `'__pin` keeps rustc from judging the bound where the impl is
    // declared: a wrapped type that is not `Unpin` makes the enum not
    // `Unpin`, and no error. A tuple, which coherence cannot prove not
    // `Unpin`.
    let fields_unpin = where_clause(
        &input.generics,
        vec![quote!((::std::marker::PhantomData<&'__pin ()>, #(#types,)*): ::std::marker::Unpin)],
    );
    quote! {
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types)]
        enum #projection #pin_params #where_own {
            #( #idents(::std::pin::Pin<&'__pin mut #types>), )*
        }
        impl #impl_generics #name #ty_generics #where_own {
            #[doc(hidden)]
            #[inline]
            #[allow(dead_code)]
            fn __io_forward_project<'__pin>(self: ::std::pin::Pin<&'__pin mut Self>)
                -> #projection #pin_args
            {
                match unsafe { ::std::pin::Pin::get_unchecked_mut(self) } {
                    #( Self::#idents(x) => {
                        let x = unsafe { ::std::pin::Pin::new_unchecked(x) };
                        #projection::#idents(x)
                    } )*
                }
            }
        }
        impl #pin_params ::std::marker::Unpin for #name #ty_generics #fields_unpin {}
        // A `Drop` impl of the enum would make the two impls overlap.
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types)]
        trait #guard {}
        #[allow(drop_bounds)]
        impl<T: ::std::ops::Drop> #guard for T {}
        impl #impl_generics #guard for #name #ty_generics #where_own {}
    }
}

fn projection_name(name: &Ident) -> Ident {
    format_ident!("__IoForwardProjection{}", name.unraw())
}

/// The first async derive (by the last segment of its path) that `attr`, a
/// `#[derive]`, names.
fn first_async_derive(attr: &Attribute) -> Option<Ident> {
    if !attr.path.is_ident("derive") {
        return None;
    }
    let paths = attr
        .parse_args_with(Punctuated::<Path, Token![,]>::parse_terminated)
        .ok()?;
    paths.iter().find_map(|p| {
        p.segments
            .last()
            .filter(|s| ASYNC_DERIVES.iter().any(|d| s.ident == d))
            .map(|s| s.ident.clone())
    })
}
