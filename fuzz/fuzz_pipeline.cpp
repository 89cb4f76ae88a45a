// Fuzz target: arbitrary bytes through the lexer, the C ABI, every derive of
// io_forward/derives.def and the `#[io_forward::pinned]` attribute (with the
// async derives on the item it marks), with the invariants that must hold for
// every input.
//
// The bytes are lexed as the item that carries the derive. When they lex, the
// tokens get the span handles the Rust side gives the compiler's stream
// (entry i carries i + 1) and go as they are to each derive's C entry point,
// so the engine checks and reads the array exactly as inside the compiler.
// The trait definitions are the crate's own, so no input may abort.
// `$[ … ]` in the input stands for an invisible group (see invariants.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/derives.h"
#include "invariants.h"
#include "io_forward/abi.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "text/unicode.h"

namespace {

using iofwd::fuzz::fail;
using iofwd::fuzz::Outcome;

Outcome check(const char* derive, iofwd_output& out, const iofwd::text::TokenStream& input,
              iofwd::Range cfg_then = iofwd::Range{}, iofwd::Range cfg_else = iofwd::Range{}) {
  Outcome o = iofwd::fuzz::check_output(derive, out, input, iofwd::fuzz::ImplCheck::Grammar, "std",
                                        cfg_then, cfg_else);
  if (o.kind == Outcome::Abort) fail(derive, "aborted on user input: " + o.message);
  return o;
}

Outcome run(const char* derive, uint32_t which, const iofwd::text::TokenStream& input) {
  iofwd_output out{};
  iofwd_derive(which, input.tokens().data(), input.size(), &out);
  const iofwd::derives::Row& row = iofwd::derives::kRows[which];
  if (row.cfg[0] != '\0') return check(derive, out, input, row.cfg_then, row.cfg_else);
  return check(derive, out, input);
}

std::string describe(const Outcome& o) {
  return o.kind == Outcome::Error ? o.message : std::string("an impl");
}

bool same(const Outcome& a, const Outcome& b) { return a.kind == b.kind && a.message == b.message; }

// Whether an attribute whose path starts with `io_forward` appears anywhere,
// `#[…]` or `#![…]`, at any depth, also as a macro's `#[$m]` with `$m:meta`
// (an invisible group in the brackets): the one input the async derives read
// and the std derives do not. `#` and the brackets are taken as adjacent
// entries of the flat array, which can only count more inputs as having one.
bool has_io_forward_attribute(const iofwd::text::TokenStream& input) {
  const iofwd_token* t = input.tokens().data();
  const size_t n = input.size();
  for (size_t i = 0; i < n; ++i) {
    if (!iofwd::is_punct(t[i], '#')) continue;
    size_t j = i + 1;
    if (j < n && iofwd::is_punct(t[j], '!')) ++j;
    if (j >= n || !iofwd::is_group(t[j], IOFWD_BRACKET)) continue;
    for (++j; j < n && iofwd::is_group(t[j], IOFWD_NONE);) ++j;
    if (j < n && iofwd::is_ident(t[j], "io_forward")) return true;
  }
  return false;
}

// Whether input entry `k` is the value of a `tokio = …` or `futures_io = …`.
bool follows_key(const iofwd::text::TokenStream& input, size_t k) {
  return k >= 2 && iofwd::is_punct(input[k - 1], '=') &&
         (iofwd::is_ident(input[k - 2], "tokio") || iofwd::is_ident(input[k - 2], "futures_io"));
}

// Whether the group at `g` holds exactly one tree, an invisible group.
bool holds_one_invisible_group(const iofwd_token* g) {
  return g->size != 0 && iofwd::is_group(g[1], IOFWD_NONE) && g[1].size + 1 == g->size;
}

// Copies the trees of `r` (entries of `input`) into `out`, with what a macro's
// fragments put into `#[io_forward(…)]` in place of their invisible groups: a
// whole `$m:meta` in the brackets, and a `$s:literal` as a key's value. Sets
// `changed` when it took one apart.
void flatten_attribute_fragments(const iofwd::text::TokenStream& input, iofwd::Range r,
                                 iofwd::text::TokenStream* out, bool* changed) {
  const iofwd_token* base = input.tokens().data();
  const iofwd_token* prev = nullptr;   // the tree before `t` on its level
  const iofwd_token* prev2 = nullptr;  // and the one before that
  for (const iofwd_token* t = r.begin; t != r.end;
       prev2 = prev, prev = t, t = iofwd::next_tree(t)) {
    if (!iofwd::is_group(*t)) {
      out->push_raw(*t);
      continue;
    }
    const bool attribute =
        iofwd::is_group(*t, IOFWD_BRACKET) && prev != nullptr &&
        (iofwd::is_punct(*prev, '#') ||
         (iofwd::is_punct(*prev, '!') && prev2 != nullptr && iofwd::is_punct(*prev2, '#')));
    if (iofwd::is_group(*t, IOFWD_NONE) && t->size == 1 && iofwd::is_literal(t[1]) &&
        follows_key(input, static_cast<size_t>(t - base))) {
      out->push_raw(t[1]);
      *changed = true;
      continue;
    }
    const size_t open = out->open_group(static_cast<iofwd_delimiter>(t->delimiter), t->span);
    iofwd::Range in = iofwd::inner_of(t);
    if (attribute && holds_one_invisible_group(t)) {
      in = iofwd::inner_of(t + 1);
      *changed = true;
    }
    flatten_attribute_fragments(input, in, out, changed);
    out->close_group(open);
  }
}

// Words that are never an identifier in a path, in any edition: the strict
// and reserved keywords but `crate`, `self`, `super` and `Self`, whose rules
// path_problem spells out. Those that became keywords in 2018 (`async`,
// `await`, `dyn`, `try`) are missing: a path's tokens carry its string's
// span, and with it the edition of the crate that wrote it, which decides.
constexpr std::string_view kNotInPaths[] = {
    "abstract", "as",      "become", "box",     "break",  "const", "continue", "do",       "else",
    "enum",     "extern",  "false",  "final",   "fn",     "for",   "if",       "impl",     "in",
    "let",      "loop",    "macro",  "match",   "mod",    "move",  "mut",      "override", "priv",
    "pub",      "ref",     "return", "static",  "struct", "trait", "true",     "type",     "typeof",
    "unsafe",   "unsized", "use",    "virtual", "where",  "while", "yield",
};

// An identifier's characters, non-ASCII ones too (the text tools' classes,
// which take any code point their Unicode does not know: the core's, which
// takes none, can only be stricter).
bool is_path_word(std::string_view w) {
  if (w.empty() || iofwd::text::find_invalid_utf8(w) != std::string_view::npos) return false;
  for (size_t at = 0; at < w.size();) {
    char32_t c = 0;
    const size_t len = iofwd::text::decode_utf8(w, at, &c);
    if (!(at == 0 ? iofwd::text::is_id_start(c) : iofwd::text::is_id_continue(c))) return false;
    at += len;
  }
  return true;
}

bool is_separator(const iofwd_token* t, const iofwd_token* end) {
  return end - t >= 2 && iofwd::is_joint(t[0], ':') && iofwd::is_punct(t[1], ':') &&
         t[1].spacing == IOFWD_ALONE;
}

// What makes `[b, e)` no path by Rust's rules, or nullptr: an optional `::`,
// then identifiers separated by `::`; `crate` and `self` only first, `super`
// only first or after `self` and `super`, none of them after a leading `::`
// nor raw.
const char* path_problem(const iofwd_token* b, const iofwd_token* e) {
  const bool leading = is_separator(b, e);
  if (leading) b += 2;
  bool prefixes_only = !leading;  // every segment so far `self` or `super`
  for (bool first = true;; first = false) {
    if (b == e || !iofwd::is_ident(*b)) return "a segment is not an identifier";
    std::string_view w = iofwd::text::view(*b);
    const bool raw = w.substr(0, 2) == "r#";
    if (raw) w.remove_prefix(2);
    if (!is_path_word(w)) return "a segment is not an identifier";
    if (w == "crate" || w == "self" || w == "super" || w == "Self" || w == "_") {
      if (raw) return "a raw segment cannot be that word";
      if (w == "crate" || w == "self") {
        if (!first || leading) return "`crate` or `self` not as the first segment";
        prefixes_only = w == "self";
      } else if (w == "super") {
        if (!prefixes_only) return "`super` after something other than `self` or `super`";
      } else {
        return "a keyword as a segment";
      }
    } else {
      prefixes_only = false;
      if (!raw)
        for (std::string_view k : kNotInPaths)
          if (w == k) return "a keyword as a segment";
    }
    ++b;
    if (b == e) return nullptr;
    if (!is_separator(b, e)) return "segments not separated by `::`";
    b += 2;
  }
}

// Whether input entry `k` is the literal value of a key, or the one literal
// of a fragment that is.
bool is_key_value(const iofwd::text::TokenStream& input, size_t k) {
  if (!iofwd::is_literal(input[k])) return false;
  if (k >= 1 && iofwd::is_group(input[k - 1], IOFWD_NONE) && input[k - 1].size == 1) --k;
  return follows_key(input, k);
}

// The paths the engine lexed out of an attribute's strings, in an impl: runs
// of entries it made (no `source`) that carry the span of a key's value.
void check_crate_paths(const char* derive, const iofwd::text::TokenStream& impl,
                       const iofwd::text::TokenStream& input) {
  const iofwd_token* t = impl.tokens().data();
  const size_t n = impl.size();
  auto from_string = [&](size_t i) {
    return t[i].source == 0 && t[i].span != 0 && is_key_value(input, t[i].span - 1);
  };
  for (size_t i = 0; i < n;) {
    if (!from_string(i)) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < n && from_string(j) && t[j].span == t[i].span) ++j;
    // A path the impl goes on with (`tok::io::ReadBuf<'_>`) may end in the
    // trait's own generic arguments, which take the string's span with it.
    size_t path_end = i;
    while (path_end < j && !iofwd::is_punct(t[path_end], '<')) ++path_end;
    if (path_end != j && !iofwd::is_punct(t[j - 1], '>'))
      fail(derive, "a path from the attribute goes on with what are no generic arguments: " +
                       iofwd::text::print(iofwd::Range{t + i, t + j}));
    if (const char* problem = path_problem(t + i, t + path_end))
      fail(derive, std::string("a path from the attribute is no path: ") + problem + ": " +
                       iofwd::text::print(iofwd::Range{t + i, t + j}));
    i = j;
  }
}

// Whether `t` starts `#[io_forward(pinned)]` made by the engine.
bool is_marker(const iofwd_token* t, const iofwd_token* end) {
  if (end - t < 5 || t->source != 0 || !iofwd::is_punct(t[0], '#')) return false;
  return iofwd::is_group(t[1], IOFWD_BRACKET) && t[1].source == 0 && t[1].size == 3 &&
         iofwd::is_ident(t[2], "io_forward") && iofwd::is_group(t[3], IOFWD_PARENTHESIS) &&
         t[3].size == 1 && iofwd::is_ident(t[4], "pinned");
}

bool is_own_message(const std::string& m) {
  return m.rfind("\"`#[io_forward::pinned]` ", 0) == 0 || m.rfind("\"`Self` in a variant", 0) == 0;
}

// `#[io_forward::pinned]` on the input, with no arguments and then with its
// first tree as arguments. It never aborts. Its output starts with the
// input's trees, copied in order, with the marker among them where it
// expands; then an error, which is the std derives' (`std_outcome`) where
// they have one, or else one of its own; or the items it adds. On the
// marked item the async derives answer as on the input, with an impl that
// matches on the projection where they wrote one (`async_outcome`).
void check_pinned(const iofwd::text::TokenStream& input, const Outcome& std_outcome,
                  const Outcome& async_outcome) {
  iofwd_output out{};
  iofwd_attribute_pinned(input.tokens().data(), 0, input.size(), &out);
  const Outcome o =
      iofwd::fuzz::check_output("pinned", out, input, iofwd::fuzz::ImplCheck::Items, "std");
  if (o.kind == Outcome::Abort) fail("pinned", "aborted on user input: " + o.message);
  const iofwd_token* base = input.tokens().data();
  const iofwd::Range in = input.range();
  const iofwd::Range got = o.tokens.range();
  const iofwd_token* i = in.begin;
  const iofwd_token* g = got.begin;
  bool marked = false;
  while (i != in.end && g != got.end) {
    if (g->source == static_cast<uint32_t>(i - base) + 1) {
      i = iofwd::next_tree(i);
      g = iofwd::next_tree(g);
    } else if (!marked && is_marker(g, got.end)) {
      marked = true;
      g = iofwd::next_tree(iofwd::next_tree(g));
    } else {
      break;
    }
  }
  if (i != in.end)
    fail("pinned",
         "does not give the input back first, from input entry " + std::to_string(i - base) +
             " (output entry " + std::to_string(g - got.begin) + ", source " +
             std::to_string(g == got.end ? 0 : g->source) + "):\n" + iofwd::text::print(o.tokens));
  const iofwd::Range rest{g, got.end};
  std::string message;
  if (iofwd::fuzz::compile_error_message(rest, "std", &message)) {
    if (marked) fail("pinned", "marks an item it refuses: " + message);
    if (std_outcome.kind == Outcome::Error ? message != std_outcome.message
                                           : !is_own_message(message))
      fail("pinned", "refuses with " + message + " where Read gives " + describe(std_outcome));
  } else {
    if (!marked || std_outcome.kind == Outcome::Error)
      fail("pinned", "expands an item it did not mark, or one that Read refuses:\n" +
                         iofwd::text::print(o.tokens));
    iofwd::text::TokenStream item;
    item.append(iofwd::Range{got.begin, g});
    const iofwd::text::TokenStream marked_input = iofwd::fuzz::with_entry_spans(item);
    const Outcome a = run("AsyncRead", IOFWD_DERIVE_TOKIO_ASYNC_READ, marked_input);
    if (a.kind != async_outcome.kind ||
        (a.kind == Outcome::Error && a.message != async_outcome.message))
      fail("AsyncRead", "answers the marked item with " + describe(a) + " and the input with " +
                            describe(async_outcome));
    if (a.kind == Outcome::Impl) {
      const std::string impl = iofwd::text::print(a.tokens);
      if (impl.find("__io_forward_project") == std::string::npos ||
          impl.find("Unpin") != std::string::npos)
        fail("AsyncRead", "does not project the marked item:\n" + impl);
    }
  }

  // With arguments: the rest of the input back, and the one error.
  if (input.size() == 0 || iofwd::next_tree(in.begin) == in.end) return;
  const size_t args_len = static_cast<size_t>(iofwd::next_tree(in.begin) - in.begin);
  iofwd_output with_args{};
  iofwd_attribute_pinned(input.tokens().data(), args_len, input.size(), &with_args);
  const Outcome w =
      iofwd::fuzz::check_output("pinned", with_args, input, iofwd::fuzz::ImplCheck::Items, "std");
  if (w.kind == Outcome::Abort) fail("pinned", "aborted on arguments: " + w.message);
  const size_t item_len = input.size() - args_len;
  const iofwd::Range tail{w.tokens.tokens().data() + std::min(item_len, w.tokens.size()),
                          w.tokens.range().end};
  if (w.tokens.size() < item_len || !iofwd::fuzz::compile_error_message(tail, "std", &message) ||
      message != "\"`#[io_forward::pinned]` takes no arguments\"")
    fail("pinned", "answers arguments with:\n" + iofwd::text::print(w.tokens));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > iofwd::fuzz::kMaxInput) return -1;  // not added to the corpus
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  iofwd::text::Result<iofwd::text::TokenStream> lexed = iofwd::text::lex(text);
  if (!lexed) return 0;
  iofwd::fuzz::check_reprints("lexer", *lexed);

  const iofwd::text::TokenStream input =
      iofwd::fuzz::with_entry_spans(iofwd::fuzz::mark_invisible_groups(*lexed));
  // Every std derive validates the same enum with the same rules, and none
  // of their trait definitions can add an error of its own. The async
  // derives validate the enum as the std ones do and then read
  // `#[io_forward(…)]`, both keys whatever the family: so they agree among
  // themselves on every input, and with the std derives where there is no
  // such attribute to read.
  const bool attribute = has_io_forward_attribute(input);
  const char* first_std = nullptr;
  const char* first_async = nullptr;
  Outcome std_outcome;
  Outcome async_outcome;
  for (uint32_t which = 0; which < IOFWD_DERIVE_COUNT; ++which) {
    const iofwd::derives::Row& row = iofwd::derives::kRows[which];
    Outcome o = run(row.name, which, input);
    if (row.family == iofwd::derives::kStd) {
      if (first_std == nullptr) {
        first_std = row.name;
        std_outcome = o;
      } else if (!same(o, std_outcome)) {
        fail(row.name, std::string("answers differently from ") + first_std + ": " + describe(o) +
                           " vs " + describe(std_outcome));
      }
      continue;
    }
    if (o.kind == Outcome::Impl) check_crate_paths(row.name, o.tokens, input);
    if (first_async == nullptr) {
      first_async = row.name;
      async_outcome = o;
      if (!attribute && first_std != nullptr && !same(o, std_outcome))
        fail(row.name, std::string("answers differently from ") + first_std +
                           ", with no io_forward attribute: " + describe(o) + " vs " +
                           describe(std_outcome));
    } else if (!same(o, async_outcome)) {
      fail(row.name, std::string("answers differently from ") + first_async + ": " + describe(o) +
                         " vs " + describe(async_outcome));
    }
  }
  // A macro that passes the attribute on as a fragment means the attribute
  // it was given.
  if (attribute) {
    iofwd::text::TokenStream flat;
    bool changed = false;
    flatten_attribute_fragments(input, input.range(), &flat, &changed);
    if (changed) {
      const Outcome o =
          run("AsyncRead", IOFWD_DERIVE_TOKIO_ASYNC_READ, iofwd::fuzz::with_entry_spans(flat));
      if (!same(o, async_outcome))
        fail("AsyncRead", "answers differently once the attribute's fragments are taken apart: " +
                              describe(o) + " with them taken apart vs " + describe(async_outcome));
      // The same impl, too: the crate path the attribute names is in it.
      if (o.kind == Outcome::Impl &&
          iofwd::text::print(o.tokens) != iofwd::text::print(async_outcome.tokens))
        fail("AsyncRead", "writes another impl once the attribute's fragments are taken apart:\n" +
                              iofwd::text::print(o.tokens) + "\nvs\n" +
                              iofwd::text::print(async_outcome.tokens));
    }
  }
  check_pinned(input, std_outcome, async_outcome);
  return 0;
}
