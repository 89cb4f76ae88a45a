//! Derives that run the io-forward engine on general traits, to show on the
//! real compiler that its output works beyond the four I/O traits: an
//! associated type (`Iterator`), a supertrait's associated type
//! (`DoubleEndedIterator`), and a generic trait with a where clause whose
//! definition lives in the user's crate.

use proc_macro::TokenStream;

#[path = "../../../derives/src/bridge.rs"]
mod bridge;

fn derive(input: TokenStream, path: &str, definition: &str, assoc: &[&str]) -> TokenStream {
    let names: Vec<*const u8> = assoc.iter().map(|a| a.as_ptr()).collect();
    let lens: Vec<usize> = assoc.iter().map(|a| a.len()).collect();
    bridge::expand(input, &mut |tokens, _, len, out| {
        // SAFETY: every pointer is valid for the call; the engine only reads
        // them and fills `out`.
        unsafe {
            bridge::iofwd_derive_trait(
                tokens,
                len,
                path.as_ptr(),
                path.len(),
                definition.as_ptr(),
                definition.len(),
                names.as_ptr(),
                lens.as_ptr(),
                names.len(),
                out,
            )
        }
    })
}

/// `Iterator`, with its associated type `Item` agreed by every variant.
#[proc_macro_derive(Iterator)]
pub fn derive_iterator(input: TokenStream) -> TokenStream {
    derive(
        input,
        "::core::iter::Iterator",
        "trait Iterator {
            type Item;
            #[inline] fn next(&mut self) -> ::core::option::Option<Self::Item>;
            #[inline] fn size_hint(&self) -> (usize, ::core::option::Option<usize>);
        }",
        &[],
    )
}

/// `DoubleEndedIterator`, whose later variants must agree on the
/// supertrait's `Item`.
#[proc_macro_derive(DoubleEndedIterator)]
pub fn derive_double_ended_iterator(input: TokenStream) -> TokenStream {
    derive(
        input,
        "::core::iter::DoubleEndedIterator",
        "trait DoubleEndedIterator: ::core::iter::Iterator {
            #[inline] fn next_back(&mut self) -> ::core::option::Option<Self::Item>;
        }",
        &["Item"],
    )
}

/// `crate::Visit<'x, U>`, a trait the test crate defines: generic, with a
/// where clause, an associated type, a constant that is not forwarded, and
/// receivers by value, by reference and typed.
#[proc_macro_derive(Visit)]
pub fn derive_visit(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Visit",
        "unsafe trait Visit<'x, U> where U: Clone {
            type Out;
            const IGNORED: u8;
            fn visit(&self, u: &'x U) -> Self::Out;
            fn visit_mut(self: &mut Self, u: U, n: usize) -> Self::Out;
            fn into_out(self) -> Self::Out;
        }",
        &[],
    )
}

// Derives whose trait definitions no front end should ship: each reaches one of
// the engine's aborts, which must surface as the derive's panic with the
// engine's message and nothing else (tests/ui/abort).

/// A definition that does not parse as a trait item.
#[proc_macro_derive(UnparsableDefinition)]
pub fn derive_unparsable_definition(input: TokenStream) -> TokenStream {
    derive(input, "crate::Broken", "trait Broken { fn }", &[])
}

/// A trait path that does not parse as a path.
#[proc_macro_derive(UnparsablePath)]
pub fn derive_unparsable_path(input: TokenStream) -> TokenStream {
    derive(input, "crate::", "trait Broken {}", &[])
}

/// A method with a default body, whose receiver is unsupported too: the body
/// is reported first.
#[proc_macro_derive(MethodWithBody)]
pub fn derive_method_with_body(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn ok(&self); fn answer(self: Box<Self>) -> u8 { 42 } }",
        &[],
    )
}

/// A method without inputs.
#[proc_macro_derive(NoInputs)]
pub fn derive_no_inputs(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn make() -> u8; }",
        &[],
    )
}

/// A method whose first input is an ordinary argument.
#[proc_macro_derive(ArgumentFirst)]
pub fn derive_argument_first(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn take(n: u8, m: u8); }",
        &[],
    )
}

/// A receiver of a type other than `Self` or a reference to it.
#[proc_macro_derive(BoxedReceiver)]
pub fn derive_boxed_receiver(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn boxed(self: Box<Self>); }",
        &[],
    )
}

/// A receiver typed with a qualified path that starts with `<Self as`.
#[proc_macro_derive(QualifiedReceiver)]
pub fn derive_qualified_receiver(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn qualified(self: <Self as Deref>::Target); }",
        &[],
    )
}

/// A second receiver after the first.
#[proc_macro_derive(SecondReceiver)]
pub fn derive_second_receiver(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken { fn twice(&self, n: u8, &mut self); }",
        &[],
    )
}

/// A supertrait associated type name that is not one identifier.
#[proc_macro_derive(BadAssociatedTypeName)]
pub fn derive_bad_associated_type_name(input: TokenStream) -> TokenStream {
    derive(
        input,
        "crate::Broken",
        "trait Broken: ::core::iter::Iterator {}",
        &["Item>"],
    )
}
