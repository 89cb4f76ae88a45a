//! The first, minimal build-time baseline: `Read` (`read` alone) and `Write`
//! (`write`, `flush`) forwarded to the active variant's value of an enum,
//! written on syn and quote as such derives usually are. Only its build is
//! measured, beside that of bench/baseline (the derive of io-forward's
//! output), so it handles the common case and reports anything else with
//! `syn::Error`.

use proc_macro::TokenStream;
use proc_macro2::TokenStream as TokenStream2;
use quote::quote;
use syn::{parse_macro_input, Data, DeriveInput, Error, Fields};

#[proc_macro_derive(Read)]
pub fn derive_read(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    expand(
        &input,
        quote!(::std::io::Read),
        &[(
            quote!(read),
            quote!(buf: &mut [u8]),
            quote!(::std::io::Result<usize>),
            quote!(buf),
        )],
    )
    .unwrap_or_else(Error::into_compile_error)
    .into()
}

#[proc_macro_derive(Write)]
pub fn derive_write(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    expand(
        &input,
        quote!(::std::io::Write),
        &[
            (
                quote!(write),
                quote!(buf: &[u8]),
                quote!(::std::io::Result<usize>),
                quote!(buf),
            ),
            (
                quote!(flush),
                quote!(),
                quote!(::std::io::Result<()>),
                quote!(),
            ),
        ],
    )
    .unwrap_or_else(Error::into_compile_error)
    .into()
}

type Method = (TokenStream2, TokenStream2, TokenStream2, TokenStream2);

fn expand(
    input: &DeriveInput,
    trait_path: TokenStream2,
    methods: &[Method],
) -> syn::Result<TokenStream2> {
    let data = match &input.data {
        Data::Enum(data) => data,
        _ => return Err(Error::new_spanned(&input.ident, "expected an enum")),
    };
    let mut variants = Vec::new();
    let mut types = Vec::new();
    for v in &data.variants {
        match &v.fields {
            Fields::Unnamed(f) if f.unnamed.len() == 1 => {
                variants.push(&v.ident);
                types.push(&f.unnamed[0].ty);
            }
            _ => {
                return Err(Error::new_spanned(
                    v,
                    "expected a variant with one unnamed field",
                ))
            }
        }
    }
    let name = &input.ident;
    let mut generics = input.generics.clone();
    let where_clause = generics.make_where_clause();
    for ty in &types {
        where_clause
            .predicates
            .push(syn::parse_quote!(#ty: #trait_path));
    }
    let (impl_generics, ty_generics, where_clause) = generics.split_for_impl();
    let items = methods.iter().map(|(method, args, ret, call)| {
        let arms = variants
            .iter()
            .zip(&types)
            .map(|(v, ty)| quote!(#name::#v(x) => <#ty as #trait_path>::#method(x, #call),));
        quote! {
            #[inline]
            fn #method(&mut self, #args) -> #ret {
                match self { #(#arms)* }
            }
        }
    });
    Ok(quote! {
        #[automatically_derived]
        impl #impl_generics #trait_path for #name #ty_generics #where_clause {
            #(#items)*
        }
    })
}
