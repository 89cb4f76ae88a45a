// The item search: a walk over every level of the token tree with an explicit
// stack, so that no nesting depth can exhaust the call stack.
#include "find_items.h"

#include <utility>

#include "core/derives.h"
#include "cursor.h"

namespace iofwd::expand {
namespace {

using text::TokenStream;
using text::view;

// An attribute `#[…]` as the two trees [from, to).
struct Attr {
  Cursor from;
  Cursor to;
};

std::string_view unraw(std::string_view ident) {
  return ident.substr(0, 2) == "r#" ? ident.substr(2) : ident;
}

// `name!(…)`, `name![…]`, `name!{…}`, `macro_rules! name {…}`, `macro name(…) {…}`:
// the number of trees that the invocation or definition starting at `at`
// spans, or 0. Their tokens become items only when the macro runs.
size_t macro_length(Cursor at) {
  const Token& t = *at;
  if (!is_ident(t)) return 0;
  const Token* bang = at.peek(1);
  if (bang != nullptr && is_punct(*bang, '!') && bang->spacing == IOFWD_ALONE) {
    const Token* body = at.peek(2);
    if (body != nullptr && is_group(*body)) return 3;
    const Token* name = body;
    body = at.peek(3);
    if (name != nullptr && is_ident(*name) && body != nullptr && is_group(*body)) return 4;
    return 0;
  }
  if (is_ident(t, "macro") && bang != nullptr && is_ident(*bang)) {
    size_t n = 2;
    for (const Token* g = at.peek(n); g != nullptr && is_group(*g); g = at.peek(n)) ++n;
    return n;
  }
  return 0;
}

Cursor skip(Cursor c, size_t n) {
  for (; n > 0 && !c.eof(); --n) c = c.next();
  return c;
}

// The outer attributes starting at `c`; `c` moves past them. `#![…]` is not
// one: inner attributes belong to the enclosing item.
std::vector<Attr> take_outer_attributes(Cursor& c) {
  std::vector<Attr> attrs;
  while (!c.eof() && is_punct(*c, '#')) {
    Cursor bracket = c.next();
    if (bracket.eof() || !is_group(*bracket, IOFWD_BRACKET)) break;
    attrs.push_back(Attr{c, bracket.next()});
    c = bracket.next();
  }
  return attrs;
}

// `pub`, `pub(crate)`, `pub(in path)`: moves `c` past it.
void skip_visibility(Cursor& c) {
  if (c.eof() || !is_ident(*c, "pub")) return;
  c = c.next();
  if (!c.eof() && is_group(*c, IOFWD_PARENTHESIS)) c = c.next();
}

// The end of an item whose name is just before `c`: after the first brace
// group outside angle brackets, or after a `;` when `semicolon_ends` (tuple
// and unit structs). Angle brackets are no groups: `<` and `>` are counted,
// and a `>` of `->` or `=>` is no closing one. Nothing when the level ends
// first, or a `;` ends an item that cannot end there.
std::optional<Cursor> item_end(Cursor c, bool semicolon_ends) {
  size_t angles = 0;
  const Token* prev = nullptr;
  for (; !c.eof(); c = c.next()) {
    const Token& t = *c;
    if (is_punct(t, '<')) {
      ++angles;
    } else if (is_punct(t, '>')) {
      bool arrow = prev != nullptr && (is_joint(*prev, '-') || is_joint(*prev, '='));
      if (!arrow && angles > 0) --angles;
    } else if (angles == 0 && is_group(t, IOFWD_BRACE)) {
      return c.next();
    } else if (angles == 0 && is_punct(t, ';')) {
      if (!semicolon_ends) return std::nullopt;
      return c.next();
    }
    prev = &t;
  }
  return std::nullopt;
}

// The paths in `#[derive(…)]`, or nothing when `attr` is another attribute.
// An entry that is not a plain path is skipped, as its derive is not ours.
struct Path {
  std::string text;
  std::string_view last;
  uint32_t start = 0;
  uint32_t end = 0;
};

std::optional<std::vector<Path>> derive_paths(const Attr& attr) {
  Cursor inside = attr.from.next().inner();
  if (inside.eof() || !is_ident(*inside, "derive")) return std::nullopt;
  Cursor list = inside.next();
  if (list.eof() || !is_group(*list, IOFWD_PARENTHESIS) || !list.next().eof()) return std::nullopt;
  std::vector<Path> paths;
  Cursor c = list.inner();
  while (!c.eof()) {
    // One entry: `::`? ident (`::` ident)*, up to the next comma.
    Path path;
    path.start = c->span;
    bool ok = true;
    bool want_ident = true;
    for (; !c.eof() && !is_punct(*c, ','); c = c.next()) {
      const Token& t = *c;
      path.end = t.span;
      bool leading = path.text.empty();
      if (is_joint(t, ':') && (leading || !want_ident) && !c.next().eof() &&
          is_punct(*c.next(), ':')) {
        c = c.next();
        path.end = c->span;
        path.text += "::";
        want_ident = true;
      } else if (is_ident(t) && want_ident) {
        path.text += view(t);
        path.last = view(t);
        want_ident = false;
      } else {
        ok = false;
      }
    }
    if (!c.eof()) c = c.next();  // the comma
    if (ok && !want_ident) paths.push_back(std::move(path));
  }
  return paths;
}

// The item after an outer attribute run, when it is one the derives take:
// fills `item` (but not its derives) and returns the item's end.
std::optional<Cursor> match_item(Cursor c, Item& item) {
  skip_visibility(c);
  if (c.eof() || !is_ident(*c)) return std::nullopt;
  const Token& keyword = *c;
  Cursor name = c.next();
  if (name.eof() || !is_ident(*name)) return std::nullopt;
  bool is_struct = is_ident(keyword, "struct");
  if (!is_struct && !is_ident(keyword, "enum") && !is_ident(keyword, "union")) return std::nullopt;
  item.keyword = view(keyword);
  item.name = view(*name);
  item.name_span = name->span;
  return item_end(name.next(), is_struct);
}

}  // namespace

std::optional<Trait> trait_named(std::string_view name) {
  for (uint32_t i = 0; i < IOFWD_DERIVE_COUNT; ++i) {
    const derives::Row& row = derives::kRows[i];
    if (row.family == derives::kStd && name == row.name) return static_cast<Trait>(i);
  }
  return std::nullopt;
}

const char* trait_name(Trait trait) { return derives::kRows[static_cast<uint32_t>(trait)].name; }

std::string trait_names() {
  std::vector<const char*> names;
  for (const derives::Row& row : derives::kRows)
    if (row.family == derives::kStd) names.push_back(row.name);
  std::string out;
  for (size_t i = 0; i < names.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

std::vector<Item> find_items(const TokenStream& file, const CfgSet& cfg) {
  std::vector<Item> items;
  // The rest of each level still to walk; the top is walked first, so items
  // come out in source order.
  std::vector<Cursor> levels{Cursor::of(file)};
  while (!levels.empty()) {
    Cursor c = levels.back();
    levels.pop_back();
    while (!c.eof()) {
      if (size_t n = macro_length(c)) {
        c = skip(c, n);
        continue;
      }
      if (is_punct(*c, '#')) {
        Cursor after = c;
        std::vector<Attr> attrs = take_outer_attributes(after);
        if (attrs.empty()) {
          // `#!` and its `[…]`: an inner attribute, not walked into.
          c = c.next();
          if (!c.eof() && is_punct(*c, '!')) c = c.next();
          if (!c.eof() && is_group(*c, IOFWD_BRACKET)) c = c.next();
          continue;
        }
        Item item;
        std::optional<Cursor> end = match_item(after, item);
        if (!end) {
          c = after;
          continue;
        }
        std::optional<TokenStream> configured = configure(c, *end, cfg);
        c = *end;
        if (!configured) continue;
        after = Cursor::of(*configured);
        attrs = take_outer_attributes(after);
        const Cursor item_end = Cursor(after.end(), after.end());
        std::vector<std::optional<std::vector<Path>>> derives;
        for (const Attr& a : attrs) derives.push_back(derive_paths(a));
        for (size_t k = 0; k < attrs.size(); ++k) {
          if (!derives[k]) continue;
          for (const Path& path : *derives[k]) {
            std::optional<Trait> trait = trait_named(unraw(path.last));
            if (!trait) continue;
            DeriveCall call{*trait, path.text, path.start, path.end, TokenStream()};
            for (size_t j = 0; j < attrs.size(); ++j) {
              if (j <= k && derives[j]) continue;
              append_owned(call.input, attrs[j].from.until(attrs[j].to));
            }
            append_owned(call.input, after.until(item_end));
            item.derives.push_back(std::move(call));
          }
        }
        if (!item.derives.empty()) items.push_back(std::move(item));
        continue;
      }
      if (is_group(*c)) {
        levels.push_back(c.next());
        c = c.inner();
        continue;
      }
      c = c.next();
    }
  }
  return items;
}

}  // namespace iofwd::expand
