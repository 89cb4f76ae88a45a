//! What a derive or attribute of a family whose cargo feature is off expands
//! to: one error at the call site that names the feature and the line of
//! Cargo.toml that turns it on. Called by the registration of derives_generated.rs
//! and by trait forwarding's in lib.rs, where a feature is off.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// `::std::compile_error!("…");` saying that `what` needs `needs` (the
/// feature, or the features that each bring it), and how to write the
/// dependency with `feature` on. Nothing of the family's code is behind it.
pub fn error(what: &str, needs: &str, feature: &str) -> TokenStream {
    // The version as a dependency line usually names it: `0.1`, or `1`.
    let mut parts = env!("CARGO_PKG_VERSION").split('.');
    let major = parts.next().unwrap_or("0");
    let version = if major == "0" {
        format!("0.{}", parts.next().unwrap_or("0"))
    } else {
        major.to_string()
    };
    let message = format!(
        "{} needs io-forward's cargo feature {}: in Cargo.toml, write \
         `io-forward = {{ version = \"{}\", features = [\"{}\"] }}`",
        what, needs, version, feature
    );
    let span = Span::call_site();
    let punct = |c: char, spacing: Spacing| {
        let mut p = Punct::new(c, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let mut literal = Literal::string(&message);
    literal.set_span(span);
    let mut argument = Group::new(Delimiter::Parenthesis, TokenTree::Literal(literal).into());
    argument.set_span(span);
    // `::std`, which resolves in every edition wherever std is linked, as
    // the derives' own code needs it.
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("std", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(argument),
        punct(';', Spacing::Alone),
    ]
    .into_iter()
    .collect()
}
