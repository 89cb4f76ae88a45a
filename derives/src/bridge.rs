//! The Rust half of the bridge to the C++ engine: a `proc_macro::TokenStream`
//! flattened into the engine's array of tokens, and the engine's array turned
//! back into a `TokenStream`.
//!
//! Spans never cross the boundary. Input entry `i` (in pre-order) gets span
//! handle `i + 1`, so the table of original trees is also the span table, and
//! handle 0 is the call site. An output entry that copies an input entry says
//! so by its index, and is that original again: a literal keeps its exact
//! text, a raw identifier stays raw, a span stays the compiler's own, and a
//! copied group keeps both delimiter spans and its contents as they came.
//! A run that the output repeats is built once and cloned. Both directions
//! walk with explicit stacks, so nesting depth costs heap, not stack.
//!
//! Every call into the compiler's proc_macro server costs time inside rustc,
//! and this crate is built at opt-level 0 for every user, so the loops here
//! index plainly and fetch spans only for made tokens that need one.
//!
//! Kept free of anything specific to this crate so that other proc-macro crates
//! built on the engine can include it with `#[path = ...] mod bridge;`; their
//! build script must check the ABI's Rust side as this crate's does
//! (`abi_check` of build/abi.rs).

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// The C ABI of engine/include/io_forward/abi.h, written from the header by
// tools/abi-gen and checked against it by the build script (build/abi.rs):
// IOFWD_ABI_VERSION, the kinds, delimiters, spacings and derives' numbers,
// `RawToken` (`iofwd_token`), `RawOutput` (`iofwd_output`) and the engine's
// functions, `iofwd_derive` and the others.
include!("abi_generated.rs");

/// Why an engine that speaks ABI version `engine` must not be called by this
/// bridge, if it must not: a stale archive beside a newer macro (or the
/// reverse) would read tokens of another layout.
fn version_mismatch(engine: u32) -> Option<String> {
    if engine == IOFWD_ABI_VERSION {
        return None;
    }
    Some(format!(
        "io-forward: the C++ engine speaks ABI version {}, the macro {}; rebuild both",
        engine, IOFWD_ABI_VERSION
    ))
}

// The entry points take the engine's call as a `dyn` closure, so that the
// walks below are compiled once, not once per macro: every user compiles
// them, at opt-level 0.

/// The engine's call: it must pass the input array, the number of entries
/// of its first stream, its length and the output to an engine entry point,
/// which reads the input during the call and fills the output.
pub type Call<'a> = &'a mut dyn FnMut(*const RawToken, usize, usize, *mut RawOutput);

/// Runs one derive on `input` (so the first stream is all of the array).
/// Returns the engine's tokens; panics with the engine's message when it
/// aborted.
// A front end of attribute macros only has no use for it.
#[allow(dead_code)]
pub fn expand(input: TokenStream, call: Call) -> TokenStream {
    run(input, None, call)
}

/// Runs one attribute macro: `call` gets one array that holds the
/// attribute's arguments and then the item; otherwise as `expand`.
// A front end that registers derives only has no use for it.
#[allow(dead_code)]
pub fn expand_attribute(args: TokenStream, item: TokenStream, call: Call) -> TokenStream {
    run(args, Some(item), call)
}

/// `expand` for `first` followed by `item`, when there is one.
fn run(first: TokenStream, item: Option<TokenStream>, call: Call) -> TokenStream {
    // SAFETY: a plain function of the engine without arguments.
    if let Some(message) = version_mismatch(unsafe { iofwd_abi_version() }) {
        panic!("{}", message);
    }
    let mut input = Flat {
        tokens: Vec::new(),
        texts: Vec::new(),
        originals: Vec::new(),
    };
    input.push_stream(first);
    let first_len = input.tokens.len();
    if let Some(item) = item {
        input.push_stream(item);
    }
    let mut output = Output(RawOutput {
        tokens: std::ptr::null(),
        len: 0,
        abort_message: std::ptr::null(),
        abort_message_len: 0,
        internal: std::ptr::null_mut(),
    });
    call(
        input.tokens.as_ptr(),
        first_len,
        input.tokens.len(),
        &mut output.0,
    );

    let out = &output.0;
    if !out.abort_message.is_null() {
        // SAFETY: the engine hands out a message of this length, valid until
        // the output is freed, which happens only after the copy.
        let message = unsafe { slice(out.abort_message, out.abort_message_len) };
        let message = String::from_utf8_lossy(message).into_owned();
        drop(output);
        panic!("{}", message);
    }
    // SAFETY: as above, for the token array; each made token's text is valid
    // as long as the output and the input are, which both outlive the rebuild.
    let tokens = unsafe { slice(out.tokens, out.len) };
    // `output` lives until the end, also when rebuilding panics.
    input.rebuild(tokens)
}

/// Frees the engine's output however `expand` ends.
struct Output(RawOutput);

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: the output is zeroed or was filled by the engine; freeing
        // either is allowed once.
        unsafe { iofwd_output_free(&mut self.0) }
    }
}

/// # Safety
/// When `len` is not 0, `ptr` must point to `len` values that outlive `'a`.
unsafe fn slice<'a, T>(ptr: *const T, len: usize) -> &'a [T] {
    if len == 0 {
        return &[];
    }
    if ptr.is_null() {
        malformed("a null array");
    }
    std::slice::from_raw_parts(ptr, len)
}

fn malformed(what: &str) -> ! {
    panic!("io-forward: the engine returned {}", what)
}

fn to_u32(n: usize) -> u32 {
    if n > u32::MAX as usize {
        panic!("io-forward: the input is too large for the engine");
    }
    n as u32
}

/// The input, flattened: what the engine reads, plus the original trees.
struct Flat {
    tokens: Vec<RawToken>,
    /// The texts that `tokens` point into. A `String` keeps its buffer where
    /// it is when the `String` itself moves, so the pointers stay valid.
    texts: Vec<String>,
    /// `originals[i]` is the tree whose first entry is `tokens[i]`; its span
    /// handle is `i + 1`.
    originals: Vec<TokenTree>,
}

impl Flat {
    /// Appends the trees of `input`, numbered on from the entries before.
    fn push_stream(&mut self, input: TokenStream) {
        let flat = self;
        // For each group being walked: the iterator of its parent level and
        // the index of the group's entry, whose size is known at its end.
        let mut stack: Vec<(proc_macro::token_stream::IntoIter, usize)> = Vec::new();
        let mut trees = input.into_iter();
        loop {
            let tree = match trees.next() {
                Some(tree) => tree,
                None => match stack.pop() {
                    Some((parent, head)) => {
                        flat.tokens[head].size = to_u32(flat.tokens.len() - head - 1);
                        trees = parent;
                        continue;
                    }
                    None => break,
                },
            };
            let index = flat.tokens.len();
            let mut token = RawToken {
                text: std::ptr::null(),
                text_len: 0,
                span: to_u32(index + 1),
                size: 0,
                source: 0,
                kind: IOFWD_GROUP,
                delimiter: 0,
                spacing: 0,
                punct: 0,
            };
            match &tree {
                TokenTree::Group(group) => {
                    token.delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => IOFWD_PARENTHESIS,
                        Delimiter::Brace => IOFWD_BRACE,
                        Delimiter::Bracket => IOFWD_BRACKET,
                        Delimiter::None => IOFWD_NONE,
                    };
                    let inner = group.stream().into_iter();
                    stack.push((std::mem::replace(&mut trees, inner), index));
                }
                TokenTree::Ident(ident) => {
                    token.kind = IOFWD_IDENT;
                    flat.keep_text(&mut token, ident.to_string());
                }
                TokenTree::Punct(punct) => {
                    token.kind = IOFWD_PUNCT;
                    token.punct = punct_code(punct.as_char());
                    token.spacing = match punct.spacing() {
                        Spacing::Alone => IOFWD_ALONE,
                        Spacing::Joint => IOFWD_JOINT,
                    };
                }
                TokenTree::Literal(literal) => {
                    token.kind = IOFWD_LITERAL;
                    flat.keep_text(&mut token, literal.to_string());
                }
            }
            flat.tokens.push(token);
            flat.originals.push(tree);
        }
    }

    fn keep_text(&mut self, token: &mut RawToken, text: String) {
        token.text = text.as_ptr();
        token.text_len = to_u32(text.len());
        self.texts.push(text);
    }

    /// Builds the output trees level by level with an explicit stack.
    fn rebuild(&self, out: &[RawToken]) -> TokenStream {
        let call_site = Span::call_site();
        let mut made = Made::new(call_site);
        // Each run's first occurrence, built once, with its size: a repeat
        // of run k is a clone of runs[k - 1], which the compiler takes as
        // one stream instead of a tree per entry.
        let mut runs: Vec<(u32, TokenStream)> = Vec::new();
        let mut in_run = false;
        // The open groups and runs, each with the level it is part of.
        let mut stack: Vec<Level> = Vec::new();
        let mut level = Level::new(usize::MAX, out.len(), 0);
        let mut i = 0;
        loop {
            if i == level.end {
                let parent = match stack.pop() {
                    Some(parent) => parent,
                    None => break,
                };
                let done = std::mem::replace(&mut level, parent);
                let token = &out[done.head];
                let stream = done.finish();
                if token.kind == IOFWD_RUN {
                    runs.push((token.size, stream.clone()));
                    level.push_stream(stream);
                    in_run = false;
                } else {
                    let mut group = Group::new(delimiter(token.delimiter), stream);
                    if token.span != 0 {
                        group.set_span(self.span(token.span));
                    }
                    level.trees.push(TokenTree::Group(group));
                }
                continue;
            }
            let token = &out[i];
            let next = i + 1 + token.size as usize;
            if next > level.end {
                malformed("a group that overruns its parent");
            }
            if token.kind == IOFWD_RUN {
                if in_run {
                    malformed("a run inside a run");
                }
                if token.source == 0 {
                    in_run = true;
                    stack.push(std::mem::replace(
                        &mut level,
                        Level::new(i, next, token.size),
                    ));
                    i += 1;
                } else {
                    match runs.get(token.source as usize - 1) {
                        Some((size, stream)) if *size == token.size => {
                            level.push_stream(stream.clone())
                        }
                        _ => malformed("a repeat of a run that it has not written"),
                    }
                    i = next;
                }
            } else if token.source != 0 {
                level.trees.push(self.original(token).clone());
                i = next;
            } else if token.kind == IOFWD_GROUP {
                stack.push(std::mem::replace(
                    &mut level,
                    Level::new(i, next, token.size),
                ));
                i += 1;
            } else if token.span == 0 {
                level.trees.push(made.on_call_site(token));
                i += 1;
            } else {
                level.trees.push(make(token, self.span(token.span)));
                i += 1;
            }
        }
        level.finish()
    }

    /// The input tree that `token` copies. The engine copies a group only
    /// with all its contents, so the original group stands for all of them.
    fn original(&self, token: &RawToken) -> &TokenTree {
        let index = token.source as usize - 1;
        match self.tokens.get(index) {
            Some(input) if input.kind == token.kind && input.size == token.size => {
                &self.originals[index]
            }
            _ => malformed("a copy of a token that it was not given"),
        }
    }

    /// The span that `handle` stands for; with IOFWD_SPAN_NAMES_AT_CALL_SITE,
    /// the location of the handle without it, its names resolved at the call
    /// site.
    fn span(&self, handle: u32) -> Span {
        let at_call_site = handle & IOFWD_SPAN_NAMES_AT_CALL_SITE != 0;
        let index = (handle & !IOFWD_SPAN_NAMES_AT_CALL_SITE) as usize;
        match self.originals.get(index.wrapping_sub(1)) {
            Some(tree) if at_call_site => tree.span().resolved_at(Span::call_site()),
            Some(tree) => tree.span(),
            None => malformed("a span handle that it was not given"),
        }
    }
}

/// The contents of one group or run being rebuilt, or of the whole output.
struct Level {
    /// Trees not yet gathered into a stream.
    trees: Vec<TokenTree>,
    /// Streams that come before `trees`: repeated runs, and the trees
    /// between them.
    streams: Vec<TokenStream>,
    /// The entry of the group or run.
    head: usize,
    /// The end of its entries.
    end: usize,
}

impl Level {
    fn new(head: usize, end: usize, size: u32) -> Level {
        Level {
            // Its entries bound its trees: the vector never grows.
            trees: Vec::with_capacity(size as usize),
            streams: Vec::new(),
            head,
            end,
        }
    }

    /// Gathers the loose trees into a stream of their own.
    fn gather_trees(&mut self) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(stream_of(trees));
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        self.gather_trees();
        self.streams.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.streams.is_empty() {
            return stream_of(self.trees);
        }
        self.gather_trees();
        // One call into the compiler for all of them.
        self.streams.into_iter().collect()
    }
}

/// A stream of one tree is one call into the compiler; a collected one costs
/// a loop at opt-level 0 as well.
fn stream_of(mut trees: Vec<TokenTree>) -> TokenStream {
    if trees.len() == 1 {
        TokenStream::from(trees.pop().expect("one tree"))
    } else {
        trees.into_iter().collect()
    }
}

/// Makes the tokens that the engine made on the call site, most of which are
/// a few words and characters over and over (`x`, `as`, `::`, `=>`).
/// Identifiers are kept by the address of their text, which the engine's
/// tables share between all copies of a word, and punctuation by character:
/// a clone costs far less than making and checking a new one.
struct Made {
    call_site: Span,
    // Arrays rather than vectors: no code of their own to compile.
    idents: [Option<(*const u8, u32, Ident)>; Made::IDENT_SLOTS],
    puncts: [Option<Punct>; Made::PUNCT_SLOTS],
}

impl Made {
    // Small, since every derive fills them anew: a derive makes a few
    // dozen distinct words and characters.
    const IDENT_SLOTS: usize = 32;
    const PUNCT_SLOTS: usize = 32;
    const NO_IDENT: Option<(*const u8, u32, Ident)> = None;
    const NO_PUNCT: Option<Punct> = None;

    fn new(call_site: Span) -> Made {
        Made {
            call_site,
            idents: [Made::NO_IDENT; Made::IDENT_SLOTS],
            puncts: [Made::NO_PUNCT; Made::PUNCT_SLOTS],
        }
    }

    fn on_call_site(&mut self, token: &RawToken) -> TokenTree {
        match token.kind {
            IOFWD_IDENT => {
                let slot = ((token.text as usize >> 3) ^ token.text_len as usize)
                    & (Made::IDENT_SLOTS - 1);
                if let Some((text, len, ident)) = &self.idents[slot] {
                    if *text == token.text && *len == token.text_len {
                        return TokenTree::Ident(ident.clone());
                    }
                }
                let ident = make_ident(token, self.call_site);
                self.idents[slot] = Some((token.text, token.text_len, ident.clone()));
                TokenTree::Ident(ident)
            }
            IOFWD_PUNCT => {
                let joint = token.spacing == IOFWD_JOINT;
                let slot = (token.punct as usize ^ (joint as usize) << 4) & (Made::PUNCT_SLOTS - 1);
                if let Some(punct) = &self.puncts[slot] {
                    if punct.as_char() as u32 == token.punct as u32
                        && (punct.spacing() == Spacing::Joint) == joint
                    {
                        return TokenTree::Punct(punct.clone());
                    }
                }
                let punct = make_punct(token);
                self.puncts[slot] = Some(punct.clone());
                TokenTree::Punct(punct)
            }
            _ => make(token, self.call_site),
        }
    }
}

/// A token that the engine made, on `span`.
fn make(token: &RawToken, span: Span) -> TokenTree {
    match token.kind {
        IOFWD_IDENT => TokenTree::Ident(make_ident(token, span)),
        IOFWD_PUNCT => {
            let mut punct = make_punct(token);
            punct.set_span(span);
            TokenTree::Punct(punct)
        }
        IOFWD_LITERAL => {
            let source = text(token);
            let mut literal = match Literal::from_str(source) {
                Ok(literal) => literal,
                Err(_) => panic!("io-forward: the engine returned `{}` as a literal", source),
            };
            literal.set_span(span);
            TokenTree::Literal(literal)
        }
        _ => malformed("a token of unknown kind"),
    }
}

fn make_ident(token: &RawToken, span: Span) -> Ident {
    let name = text(token);
    let bytes = name.as_bytes();
    if bytes.len() > 2 && bytes[0] == b'r' && bytes[1] == b'#' {
        Ident::new_raw(&name[2..], span)
    } else {
        Ident::new(name, span)
    }
}

/// The engine's code for a punctuation character: its ASCII byte. Rust has
/// no other punctuation, but a host other than rustc could hand one over;
/// it becomes 0, which no punctuation has, so that the engine refuses it as
/// it refuses any byte that is no punctuation (a clear panic), rather than
/// read, say, U+0123 as the `#` of its low byte.
fn punct_code(c: char) -> u8 {
    if c.is_ascii() {
        c as u8
    } else {
        0
    }
}

/// On the call site, as `Punct::new` makes it.
fn make_punct(token: &RawToken) -> Punct {
    let spacing = if token.spacing == IOFWD_JOINT {
        Spacing::Joint
    } else {
        Spacing::Alone
    };
    Punct::new(token.punct as char, spacing)
}

/// The text of a made identifier or literal.
fn text(token: &RawToken) -> &str {
    // SAFETY: the engine points a made token's text at its own tables, its
    // output's storage or the input's texts, all alive during the rebuild.
    let bytes = unsafe { slice(token.text, token.text_len as usize) };
    match std::str::from_utf8(bytes) {
        Ok(text) if !text.is_empty() => text,
        _ => malformed("a token whose text is not UTF-8"),
    }
}

fn delimiter(code: u8) -> Delimiter {
    match code {
        IOFWD_PARENTHESIS => Delimiter::Parenthesis,
        IOFWD_BRACE => Delimiter::Brace,
        IOFWD_BRACKET => Delimiter::Bracket,
        IOFWD_NONE => Delimiter::None,
        _ => malformed("a group with an unknown delimiter"),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn only_ascii_punctuation_keeps_its_character() {
        // (character, code): every non-ASCII one becomes 0, whatever its
        // low byte (U+0123's is `#`, U+203A's `:`, U+20AC's 0xAC).
        let table = [
            ('#', b'#'),
            (':', b':'),
            ('\'', b'\''),
            ('~', b'~'),
            ('\u{80}', 0),
            ('\u{ff}', 0),
            ('\u{123}', 0),
            ('\u{203a}', 0),
            ('\u{20ac}', 0),
            ('\u{1f600}', 0),
        ];
        for (c, code) in table {
            assert_eq!(punct_code(c), code, "{:?}", c);
        }
    }

    /// What the version is for: an engine of another version is refused
    /// with a message that names both and the remedy, and the engine this
    /// crate links is not.
    #[test]
    fn an_engine_of_another_abi_version_is_refused() {
        for engine in [0, IOFWD_ABI_VERSION - 1, IOFWD_ABI_VERSION + 1, u32::MAX] {
            let message = version_mismatch(engine).expect("refused");
            assert_eq!(
                message,
                format!(
                    "io-forward: the C++ engine speaks ABI version {}, the macro {}; rebuild both",
                    engine, IOFWD_ABI_VERSION
                )
            );
        }
        // SAFETY: as in `expand`.
        assert_eq!(version_mismatch(unsafe { iofwd_abi_version() }), None);
    }
}
