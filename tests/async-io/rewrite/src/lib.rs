//! Attribute macros that rewrite the enum they are put on, as any attribute
//! macro below `#[io_forward::pinned]` may: the tests check that the
//! projection and its guards describe the rewritten enum.

use proc_macro::{Delimiter, Group, Ident, Punct, Spacing, Span, TokenStream, TokenTree};

/// `#[retype(Variant, Type)]`: the field of `Variant(…)` becomes `Type`.
#[proc_macro_attribute]
pub fn retype(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut args = args.into_iter();
    let variant = match args.next() {
        Some(TokenTree::Ident(name)) => name.to_string(),
        _ => return error("retype: expected `Variant, Type`"),
    };
    match args.next() {
        Some(TokenTree::Punct(p)) if p.as_char() == ',' => {}
        _ => return error("retype: expected `Variant, Type`"),
    }
    let ty: TokenStream = args.collect();
    let mut tokens: Vec<TokenTree> = item.into_iter().collect();
    let body = match tokens.last_mut() {
        Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Brace => g,
        _ => return error("retype: expected an enum"),
    };
    let mut variants: Vec<TokenTree> = body.stream().into_iter().collect();
    let mut found = false;
    for i in 1..variants.len() {
        let named = matches!(&variants[i - 1], TokenTree::Ident(name) if name.to_string() == variant);
        if let (true, TokenTree::Group(field)) = (named, &variants[i]) {
            if field.delimiter() == Delimiter::Parenthesis {
                let mut replaced = Group::new(Delimiter::Parenthesis, ty.clone());
                replaced.set_span(field.span());
                variants[i] = TokenTree::Group(replaced);
                found = true;
            }
        }
    }
    if !found {
        return error("retype: no such variant");
    }
    let mut rebuilt = Group::new(Delimiter::Brace, variants.into_iter().collect());
    rebuilt.set_span(body.span());
    *body = rebuilt;
    tokens.into_iter().collect()
}

/// `#[bound(Predicate)]`: the predicate is added to the enum's where clause,
/// which is begun if there is none.
#[proc_macro_attribute]
pub fn bound(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut tokens: Vec<TokenTree> = item.into_iter().collect();
    let body = match tokens.pop() {
        Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Brace => g,
        _ => return error("bound: expected an enum"),
    };
    let has_where = tokens
        .iter()
        .any(|t| matches!(t, TokenTree::Ident(i) if i.to_string() == "where"));
    let ends_in_comma = matches!(tokens.last(), Some(TokenTree::Punct(p)) if p.as_char() == ',');
    if !has_where {
        tokens.push(TokenTree::Ident(Ident::new("where", Span::call_site())));
    } else if !ends_in_comma {
        tokens.push(TokenTree::Punct(Punct::new(',', Spacing::Alone)));
    }
    tokens.extend(args);
    tokens.push(TokenTree::Group(body));
    tokens.into_iter().collect()
}

/// `compile_error!(message)`, at the attribute.
fn error(message: &str) -> TokenStream {
    format!("compile_error!({:?});", message).parse().unwrap()
}
