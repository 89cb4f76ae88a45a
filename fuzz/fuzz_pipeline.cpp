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
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/derives.h"
#include "core/pinned.h"
#include "invariants.h"
#include "io_forward/abi.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "text/unicode.h"

namespace {

using iofwd::fuzz::fail;
using iofwd::fuzz::ImplCheck;
using iofwd::fuzz::Outcome;

// An async derive writes nothing, or says the attribute stands below it,
// for an item that holds `#[io_forward::pinned]` (`#[pinned]`) or its note.
bool may_hold_the_attribute(const iofwd::text::TokenStream& input) {
  for (size_t i = 0; i < input.size(); ++i)
    if (iofwd::is_ident(input[i], "pinned") ||
        (iofwd::is_literal(input[i]) &&
         iofwd::text::view(input[i]).find("refused this item") != std::string_view::npos))
      return true;
  return false;
}

// Whether the input holds a marker, which may name the derive that runs.
bool names_a_writer(const iofwd::text::TokenStream& input) {
  for (size_t i = 0; i < input.size(); ++i)
    if (iofwd::is_ident(input[i], "__pinned")) return true;
  return false;
}

Outcome check(const char* derive, iofwd_output& out, const iofwd::text::TokenStream& input,
              ImplCheck check, iofwd::Range cfg_then = iofwd::Range{},
              iofwd::Range cfg_else = iofwd::Range{}) {
  // Checked as an attribute's output, which is several items or none: the
  // derive a marker names writes the projection before its impl.
  if (out.abort_message == nullptr &&
      ((out.len == 0 && may_hold_the_attribute(input)) || names_a_writer(input)))
    check = ImplCheck::Items;
  Outcome o = iofwd::fuzz::check_output(derive, out, input, check, "std", cfg_then, cfg_else);
  if (o.kind == Outcome::Abort) fail(derive, "aborted on user input: " + o.message);
  return o;
}

Outcome run(const char* derive, uint32_t which, const iofwd::text::TokenStream& input,
            ImplCheck impl_check = ImplCheck::Grammar) {
  iofwd_output out{};
  iofwd_derive(which, input.tokens().data(), input.size(), &out);
  const iofwd::derives::Row& row = iofwd::derives::kRows[which];
  if (row.cfg[0] != '\0') return check(derive, out, input, impl_check, row.cfg_then, row.cfg_else);
  return check(derive, out, input, impl_check);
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

// What `#[io_forward::pinned]` adds among the item's attributes: the marker
// `#[io_forward(__pinned(Name))]`, or the note on an item it refused.
enum class Added { None, Marker, Note };

Added added_attribute(const iofwd_token* t, const iofwd_token* end) {
  if (end - t < 2 || t->source != 0 || !iofwd::is_punct(t[0], '#') ||
      !iofwd::is_group(t[1], IOFWD_BRACKET) || t[1].source != 0)
    return Added::None;
  if (t[1].size == 5 && iofwd::is_ident(t[2], "io_forward") &&
      iofwd::is_group(t[3], IOFWD_PARENTHESIS) && t[3].size == 3 &&
      iofwd::is_ident(t[4], "__pinned") && iofwd::is_group(t[5], IOFWD_PARENTHESIS) &&
      t[5].size == 1 && iofwd::is_ident(t[6]) && iofwd::pinned::reads_marker(t[6]))
    return Added::Marker;
  if (t[1].size == 3 && iofwd::is_ident(t[2], "doc") && iofwd::is_punct(t[3], '=') &&
      iofwd::is_literal(t[4]))
    return Added::Note;
  return Added::None;
}

bool is_projection_message(const std::string& m) {
  return m.rfind("\"`#[io_forward::pinned]` ", 0) == 0 ||
         m.rfind("\"`Self` cannot be projected", 0) == 0;
}

// The item the attribute gave back (`item`, with the marker at `marker`)
// through every async derive. Each answers as on the input unmarked
// (`async_outcome`), or refuses what the projection cannot take; the one the
// marker names writes the projection and its guards before the very impl it
// writes when the marker names another, and every other writes its impl
// through the projection, with no `Unpin` bound.
void check_marked(const iofwd::text::TokenStream& item, size_t marker,
                  const Outcome& async_outcome) {
  const iofwd::text::TokenStream marked = iofwd::fuzz::with_entry_spans(item);
  const std::string_view named = iofwd::text::view(marked[marker + 6]);
  for (uint32_t which = 0; which < IOFWD_DERIVE_COUNT; ++which) {
    const iofwd::derives::Row& row = iofwd::derives::kRows[which];
    if (row.family == iofwd::derives::kStd) continue;
    const bool writer = named == row.name;
    const Outcome a = run(row.name, which, marked, writer ? ImplCheck::Items : ImplCheck::Grammar);
    if (a.kind == Outcome::Error) {
      if (!(async_outcome.kind == Outcome::Error ? a.message == async_outcome.message
                                                 : is_projection_message(a.message)))
        fail(row.name, "answers the marked item with " + a.message + " and the input with " +
                           describe(async_outcome));
      continue;
    }
    if (async_outcome.kind == Outcome::Error)
      fail(row.name, "expands the marked item but refuses the input with " + async_outcome.message);
    const std::string impl = iofwd::text::print(a.tokens);
    if (impl.empty() != async_outcome.tokens.empty())
      fail(row.name, "stays silent on only one of the input and the marked item");
    if (impl.empty()) continue;
    const size_t project = impl.find("fn __io_forward_project");
    if (!writer) {
      if (project != std::string::npos || impl.find("Unpin") != std::string::npos ||
          impl.find("__io_forward_project") == std::string::npos)
        fail(row.name, "does not forward the marked item through the projection:\n" + impl);
      continue;
    }
    if (project == std::string::npos ||
        impl.find("fn __io_forward_project", project + 1) != std::string::npos)
      fail(row.name, "does not write the projection once:\n" + impl);
    // The same item, the marker naming another reader.
    iofwd::text::TokenStream other = marked;
    other.at(marker + 6).text =
        row.family == iofwd::derives::kTokio ? "FuturesAsyncRead" : "AsyncRead";
    other.at(marker + 6).text_len = static_cast<uint32_t>(std::strlen(other[marker + 6].text));
    const Outcome b = run(row.name, which, other);
    const std::string alone = iofwd::text::print(b.tokens);
    if (b.kind != Outcome::Impl || impl.size() <= alone.size() ||
        impl.compare(impl.size() - alone.size(), alone.size(), alone) != 0)
      fail(row.name,
           "writes another impl when it writes the projection:\n" + impl + "\nvs\n" + alone);
  }
}

// `#[io_forward::pinned]` on the input, with no arguments and then with its
// first tree as arguments. It never aborts. Its output starts with the
// input's trees, copied in order, with at most one attribute of its own
// among them: the marker where it takes the item, and then no error; or its
// one error, with at most the note. What the async derives make of the
// marked item, check_marked checks.
void check_pinned(const iofwd::text::TokenStream& input, const Outcome& async_outcome) {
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
  Added added = Added::None;
  size_t marker = 0;
  while (i != in.end && g != got.end) {
    if (g->source == static_cast<uint32_t>(i - base) + 1) {
      i = iofwd::next_tree(i);
      g = iofwd::next_tree(g);
    } else if (added == Added::None && added_attribute(g, got.end) != Added::None) {
      added = added_attribute(g, got.end);
      marker = static_cast<size_t>(g - got.begin);
      g = iofwd::next_tree(iofwd::next_tree(g));
    } else {
      break;
    }
  }
  // An item of attributes alone gets the marker at its end.
  if (i == in.end && added == Added::None && added_attribute(g, got.end) != Added::None) {
    added = added_attribute(g, got.end);
    marker = static_cast<size_t>(g - got.begin);
    g = iofwd::next_tree(iofwd::next_tree(g));
  }
  if (i != in.end)
    fail("pinned",
         "does not give the input back first, from input entry " + std::to_string(i - base) +
             " (output entry " + std::to_string(g - got.begin) + ", source " +
             std::to_string(g == got.end ? 0 : g->source) + "):\n" + iofwd::text::print(o.tokens));
  const iofwd::Range rest{g, got.end};
  std::string message;
  if (iofwd::fuzz::compile_error_message(rest, "std", &message)) {
    if (added == Added::Marker) fail("pinned", "marks an item it refuses: " + message);
    if (message.rfind("\"`#[io_forward::pinned]` ", 0) != 0)
      fail("pinned", "refuses with a message not its own: " + message);
  } else {
    if (rest.begin != rest.end || added != Added::Marker)
      fail("pinned", "takes an item without marking it:\n" + iofwd::text::print(o.tokens));
    iofwd::text::TokenStream item;
    item.append(iofwd::Range{got.begin, g});
    check_marked(item, marker, async_outcome);
  }

  // With arguments: the one error, "takes no arguments", unless the
  // arguments are a lone literal, which is rustc's `= "…"`: then as without.
  if (input.size() == 0 || iofwd::next_tree(in.begin) == in.end) return;
  const size_t args_len = static_cast<size_t>(iofwd::next_tree(in.begin) - in.begin);
  iofwd_output with_args{};
  iofwd_attribute_pinned(input.tokens().data(), args_len, input.size(), &with_args);
  const Outcome w =
      iofwd::fuzz::check_output("pinned", with_args, input, iofwd::fuzz::ImplCheck::Items, "std");
  if (w.kind == Outcome::Abort) fail("pinned", "aborted on arguments: " + w.message);
  const bool lone_literal = args_len == 1 && iofwd::is_literal(input[0]);
  const size_t n = w.tokens.size();
  const bool error =
      n >= 9 &&
      iofwd::fuzz::compile_error_message(
          iofwd::Range{w.tokens.tokens().data() + n - 9, w.tokens.range().end}, "std", &message);
  if (!lone_literal && (!error || message != "\"`#[io_forward::pinned]` takes no arguments\""))
    fail("pinned", "answers arguments with:\n" + iofwd::text::print(w.tokens));
  if (lone_literal && error && message.rfind("\"`#[io_forward::pinned]` ", 0) != 0)
    fail("pinned", "answers a lone literal with:\n" + iofwd::text::print(w.tokens));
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
      if (!attribute && !may_hold_the_attribute(input) && first_std != nullptr &&
          !same(o, std_outcome))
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
  check_pinned(input, async_outcome);
  return 0;
}
