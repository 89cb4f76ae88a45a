//! The Rust half of the bridge to the C++ engine: a `proc_macro::TokenStream`
//! flattened into the engine's C token array, and the engine's array turned
//! back into a `TokenStream`.
//!
//! Spans never cross the boundary. Input entry `i` (in pre-order) gets span
//! handle `i + 1`, so the table of original trees is also the span table, and
//! handle 0 is the call site. An output token that copies an input token is
//! that original again: a literal keeps its exact text, a raw identifier stays
//! raw, a span stays the compiler's own, and a group copied unchanged keeps
//! both delimiter spans. Both directions walk with explicit stacks, so nesting
//! depth costs heap, not stack.
//!
//! Each call into the compiler's proc_macro server costs time inside rustc, so
//! spans are fetched only for created tokens that need one, and every group is
//! built from a collected `Vec` in one step.
//!
//! Kept free of anything specific to this crate so that other proc-macro crates
//! built on the engine can include it with `#[path = ...] mod bridge;`.

use std::os::raw::{c_char, c_void};
use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// Kinds, delimiters and spacings as in engine/include/io_forward/bridge.h.
const GROUP: u8 = 0;
const IDENT: u8 = 1;
const PUNCT: u8 = 2;
const LITERAL: u8 = 3;

const PARENTHESIS: u8 = 0;
const BRACE: u8 = 1;
const BRACKET: u8 = 2;
const NONE: u8 = 3;

const ALONE: u8 = 0;
const JOINT: u8 = 1;

/// `iofwd_token`.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct RawToken {
    pub kind: u8,
    pub delimiter: u8,
    pub spacing: u8,
    pub punct: u8,
    pub span: u32,
    pub size: u32,
    pub text_start: u32,
    pub text_len: u32,
}

/// `iofwd_stream`.
#[repr(C)]
pub struct RawStream {
    pub tokens: *const RawToken,
    pub len: usize,
    pub text: *const c_char,
    pub text_len: usize,
}

/// `iofwd_output`.
#[repr(C)]
pub struct RawOutput {
    pub stream: RawStream,
    pub abort_message: *const c_char,
    pub abort_message_len: usize,
    pub internal: *mut c_void,
}

extern "C" {
    fn iofwd_output_free(out: *mut RawOutput);
}

/// Runs one derive. `call` must pass both pointers to an engine entry point,
/// which reads the input during the call and fills the output. Returns the
/// engine's tokens; panics with the engine's message when it aborted.
pub fn expand<F>(input: TokenStream, call: F) -> TokenStream
where
    F: FnOnce(*const RawStream, *mut RawOutput),
{
    let input = Flat::new(input);
    let raw = RawStream {
        tokens: input.tokens.as_ptr(),
        len: input.tokens.len(),
        text: input.text.as_ptr() as *const c_char,
        text_len: input.text.len(),
    };
    let mut output = Output(RawOutput {
        stream: RawStream {
            tokens: std::ptr::null(),
            len: 0,
            text: std::ptr::null(),
            text_len: 0,
        },
        abort_message: std::ptr::null(),
        abort_message_len: 0,
        internal: std::ptr::null_mut(),
    });
    call(&raw, &mut output.0);

    let out = &output.0;
    if !out.abort_message.is_null() {
        // SAFETY: the engine hands out a message of this length, valid until
        // the output is freed, which happens only after the copy.
        let message = unsafe { slice(out.abort_message as *const u8, out.abort_message_len) };
        let message = String::from_utf8_lossy(message).into_owned();
        drop(output);
        panic!("{}", message);
    }
    // SAFETY: as above, for the token array and the text buffer; the engine
    // has checked that every group and text range lies within them.
    let tokens = unsafe { slice(out.stream.tokens, out.stream.len) };
    let text = unsafe { slice(out.stream.text as *const u8, out.stream.text_len) };
    let text = std::str::from_utf8(text)
        .unwrap_or_else(|_| panic!("io-forward: the engine returned text that is not UTF-8"));
    // `output` lives until the end, also when rebuilding panics.
    input.rebuild(tokens, text)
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
    u32::try_from(n).unwrap_or_else(|_| panic!("io-forward: the input is too large for the engine"))
}

/// The input, flattened: what the engine reads, plus the original trees.
struct Flat {
    tokens: Vec<RawToken>,
    text: String,
    /// `originals[i]` is the tree whose first entry is `tokens[i]`; its span
    /// handle is `i + 1`.
    originals: Vec<TokenTree>,
}

impl Flat {
    fn new(input: TokenStream) -> Flat {
        let mut flat = Flat {
            tokens: Vec::new(),
            text: String::new(),
            originals: Vec::new(),
        };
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
                kind: GROUP,
                delimiter: 0,
                spacing: 0,
                punct: 0,
                span: to_u32(index + 1),
                size: 0,
                text_start: 0,
                text_len: 0,
            };
            match &tree {
                TokenTree::Group(group) => {
                    token.delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => PARENTHESIS,
                        Delimiter::Brace => BRACE,
                        Delimiter::Bracket => BRACKET,
                        Delimiter::None => NONE,
                    };
                    let inner = group.stream().into_iter();
                    stack.push((std::mem::replace(&mut trees, inner), index));
                }
                TokenTree::Ident(ident) => {
                    token.kind = IDENT;
                    flat.push_text(&mut token, &ident.to_string());
                }
                TokenTree::Punct(punct) => {
                    token.kind = PUNCT;
                    token.punct = punct.as_char() as u8;
                    token.spacing = match punct.spacing() {
                        Spacing::Alone => ALONE,
                        Spacing::Joint => JOINT,
                    };
                }
                TokenTree::Literal(literal) => {
                    token.kind = LITERAL;
                    flat.push_text(&mut token, &literal.to_string());
                }
            }
            flat.tokens.push(token);
            flat.originals.push(tree);
        }
        flat
    }

    fn push_text(&mut self, token: &mut RawToken, text: &str) {
        token.text_start = to_u32(self.text.len());
        token.text_len = to_u32(text.len());
        self.text.push_str(text);
    }

    fn input_text(&self, token: &RawToken) -> &str {
        let start = token.text_start as usize;
        &self.text[start..start + token.text_len as usize]
    }

    /// Builds the output trees level by level with an explicit stack.
    fn rebuild(&self, out: &[RawToken], text: &str) -> TokenStream {
        let call_site = Span::call_site();
        // For each open group: its parent's trees so far, the index of the
        // group's entry, and the end of the parent's entries.
        let mut stack: Vec<(Vec<TokenTree>, usize, usize)> = Vec::new();
        let mut trees: Vec<TokenTree> = Vec::new();
        let mut end = out.len();
        let mut i = 0;
        loop {
            if i == end {
                let (parent, head, parent_end) = match stack.pop() {
                    Some(level) => level,
                    None => break,
                };
                let token = &out[head];
                let mut group = Group::new(delimiter(token.delimiter), trees.into_iter().collect());
                if token.span != 0 {
                    group.set_span(self.span(token.span, call_site));
                }
                trees = parent;
                trees.push(TokenTree::Group(group));
                end = parent_end;
                continue;
            }
            let token = &out[i];
            if token.kind == GROUP {
                let group_end = i + 1 + token.size as usize;
                if group_end > end {
                    malformed("a group that overruns its parent");
                }
                if let Some(original) = self.unchanged_group(out, i, text) {
                    trees.push(original.clone());
                    i = group_end;
                } else {
                    stack.push((std::mem::take(&mut trees), i, end));
                    end = group_end;
                    i += 1;
                }
                continue;
            }
            trees.push(self.leaf(token, text, call_site));
            i += 1;
        }
        trees.into_iter().collect()
    }

    fn leaf(&self, token: &RawToken, text: &str, call_site: Span) -> TokenTree {
        // Most output tokens are created ones, on the call site; at opt-level
        // 0, as users build the macro, each call saved shows.
        if token.span != 0 {
            if let Some(original) = self.original(token, text) {
                return original.clone();
            }
        }
        match token.kind {
            IDENT => {
                let name = output_text(token, text);
                let span = if token.span == 0 {
                    call_site
                } else {
                    self.span(token.span, call_site)
                };
                TokenTree::Ident(match name.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(name, span),
                })
            }
            PUNCT => {
                let spacing = match token.spacing {
                    JOINT => Spacing::Joint,
                    _ => Spacing::Alone,
                };
                let mut punct = Punct::new(token.punct as char, spacing);
                if token.span != 0 {
                    punct.set_span(self.span(token.span, call_site));
                }
                TokenTree::Punct(punct)
            }
            LITERAL => {
                let source = output_text(token, text);
                let mut literal = Literal::from_str(source).unwrap_or_else(|_| {
                    panic!("io-forward: the engine returned `{}` as a literal", source)
                });
                if token.span != 0 {
                    literal.set_span(self.span(token.span, call_site));
                }
                TokenTree::Literal(literal)
            }
            _ => malformed("a token of unknown kind"),
        }
    }

    /// The input tree that `token` copies, if it is one: same handle, same
    /// kind, same text or character and spacing.
    fn original(&self, token: &RawToken, text: &str) -> Option<&TokenTree> {
        if token.span == 0 {
            return None;
        }
        let index = token.span as usize - 1;
        let input = match self.tokens.get(index) {
            Some(input) => input,
            None => malformed("a span handle that it was not given"),
        };
        if self.same_leaf(input, token, text) {
            Some(&self.originals[index])
        } else {
            None
        }
    }

    fn same_leaf(&self, input: &RawToken, token: &RawToken, text: &str) -> bool {
        input.kind == token.kind
            && match token.kind {
                IDENT | LITERAL => self.input_text(input) == output_text(token, text),
                PUNCT => input.punct == token.punct && input.spacing == token.spacing,
                _ => false,
            }
    }

    /// The input group that the group at `out[head]` copies with all its
    /// contents unchanged, if there is one.
    fn unchanged_group(&self, out: &[RawToken], head: usize, text: &str) -> Option<&TokenTree> {
        let token = &out[head];
        if token.span == 0 {
            return None;
        }
        let start = token.span as usize - 1;
        let size = token.size as usize;
        let input = self.tokens.get(start..start + size + 1)?;
        let copy = &out[head..head + size + 1];
        // An indexed loop: an iterator chain costs several calls per entry
        // at opt-level 0.
        let mut k = 0;
        while k < input.len() {
            let a = &input[k];
            let b = &copy[k];
            let same = a.span == b.span
                && if a.kind == GROUP {
                    b.kind == GROUP && a.delimiter == b.delimiter && a.size == b.size
                } else {
                    self.same_leaf(a, b, text)
                };
            if !same {
                return None;
            }
            k += 1;
        }
        Some(&self.originals[start])
    }

    fn span(&self, handle: u32, call_site: Span) -> Span {
        if handle == 0 {
            return call_site;
        }
        match self.originals.get(handle as usize - 1) {
            Some(tree) => tree.span(),
            None => malformed("a span handle that it was not given"),
        }
    }
}

fn output_text<'a>(token: &RawToken, text: &'a str) -> &'a str {
    let start = token.text_start as usize;
    match text.get(start..start + token.text_len as usize) {
        Some(t) if !t.is_empty() => t,
        _ => malformed("a token whose text is out of range"),
    }
}

fn delimiter(code: u8) -> Delimiter {
    match code {
        PARENTHESIS => Delimiter::Parenthesis,
        BRACE => Delimiter::Brace,
        BRACKET => Delimiter::Bracket,
        NONE => Delimiter::None,
        _ => malformed("a group with an unknown delimiter"),
    }
}
