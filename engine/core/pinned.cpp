// The `#[io_forward::pinned]` attribute and its C entry point: the enum
// again, with the marker after its attributes, or with the attribute's one
// error.
//
// The attribute judges only what is its own: its arguments, where it stands
// and whether it was given twice. What the projection needs of the enum is
// judged by the derives (projection.h), on the enum as they receive it, so
// that a variant that a `cfg` removes, or an attribute macro below rewrites,
// is judged as the compiler will see it, and an enum that does not fit is
// reported once, by the derives, as without the attribute.
#include "pinned.h"

#include "derives.h"

namespace iofwd::pinned {
namespace {

// The text of the note the attribute leaves on an item it refused, for the
// derives below it to stay silent: a doc attribute, since that is inert
// everywhere and needs no derive to claim it. It never reaches rustdoc: the
// attribute's compile error stops the build.
constexpr char kRefusedNote[] = "\"`#[io_forward::pinned]` refused this item\"";

// The name a derive path in `#[derive(…)]` ends in: its last identifier,
// also inside the invisible group of a `$p:path` fragment; null for none.
const Token* last_ident(Range entry) {
  if (is_empty(entry)) return nullptr;
  const Token* t = last_tree(entry);
  while (is_group(*t, IOFWD_NONE)) {
    const Range in = inner_of(t);
    if (is_empty(in)) return nullptr;
    t = last_tree(in);
  }
  return is_ident(*t) ? t : nullptr;
}

// The contents of `#[name(…)]` at `hash`, for an attribute whose path is the
// one identifier `name`; null otherwise.
const Token* list_of(const Token* hash, const char* name) {
  const Range in = unwrapped(hash + 1);
  if (is_empty(in) || !is_ident(*in.begin, name)) return nullptr;
  const Token* list = next_tree(in.begin);
  if (list == in.end || !is_group(*list, IOFWD_PARENTHESIS) || next_tree(list) != in.end)
    return nullptr;
  return list;
}

// The first derive named in `attrs`'s `#[derive(…)]` lists that reads the
// marker, or null; `*any` tells whether there was any `#[derive]` at all.
// Names are all a macro can see: a derive imported under another name is
// not recognised. rustc applies the item's own `cfg_attr`s before the
// attribute runs, so a derive behind a false one is not there.
const Token* first_reader(Range attrs, bool* any) {
  *any = false;
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
    const Token* list = list_of(t, "derive");
    if (list == nullptr) continue;
    *any = true;
    const Range in = inner_of(list);
    const Token* from = in.begin;
    for (const Token* k = in.begin;; k = next_tree(k)) {
      if (k == in.end || is_punct(*k, ',')) {
        const Token* name = last_ident(Range{from, k});
        if (name != nullptr && reads_marker(*name)) return name;
        if (k == in.end) break;
        from = next_tree(k);
      }
    }
  }
  return nullptr;
}

// Whether `attrs` hold the marker already.
bool marked(Range attrs) {
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
    const Token* list = list_of(t, "io_forward");
    if (list == nullptr) continue;
    const Range in = inner_of(list);
    for (const Token* k = in.begin; k != in.end; k = next_tree(k))
      if (is_ident(*k, "__pinned")) return true;
  }
  return false;
}

// Whether the attribute at `hash` is this one: `pinned` or
// `io_forward::pinned` (`::io_forward::pinned`), with or without arguments.
bool is_path_separator(const Token* t, const Token* end) {
  return t != end && is_joint(*t, ':') && t + 1 != end && is_punct(t[1], ':');
}

bool is_this_attribute(const Token* hash) {
  const Range in = unwrapped(hash + 1);
  const Token* t = in.begin;
  const bool leading = is_path_separator(t, in.end);
  if (leading) t += 2;
  if (t != in.end && is_ident(*t, "io_forward") && is_path_separator(t + 1, in.end))
    t += 3;
  else if (leading)
    return false;  // `::pinned` names a crate of that name
  if (t == in.end || !is_ident(*t, "pinned")) return false;
  const Token* after = next_tree(t);
  return after == in.end || (is_group(*after) && next_tree(after) == in.end);
}

bool is_refused_note(const Token* hash) {
  const Range in = unwrapped(hash + 1);
  const size_t len = sizeof kRefusedNote - 1;
  return in.end - in.begin == 3 && is_ident(in.begin[0], "doc") && is_punct(in.begin[1], '=') &&
         is_literal(in.begin[2]) && text_is(in.begin[2], kRefusedNote, len);
}

// The marker, on `span`: that of what follows the attributes, so that an
// error the derives report from the enum's first token on (an enum without
// variants) starts where it would without the attribute.
void write_marker(TokenBuf* out, const Token* name, uint32_t span) {
  buf_punct(out, '#', IOFWD_ALONE, span);
  const size_t attr = buf_open(out, IOFWD_BRACKET, span);
  buf_ident(out, "io_forward", span);
  const size_t list = buf_open(out, IOFWD_PARENTHESIS, span);
  buf_ident(out, "__pinned", span);
  const size_t which = buf_open(out, IOFWD_PARENTHESIS, span);
  buf_copy(out, tree_of(name));
  buf_close(out, which);
  buf_close(out, list);
  buf_close(out, attr);
}

void write_refused_note(TokenBuf* out) {
  buf_punct(out, '#', IOFWD_ALONE);
  const size_t attr = buf_open(out, IOFWD_BRACKET);
  buf_ident(out, "doc");
  buf_punct(out, '=', IOFWD_ALONE);
  buf_literal(out, Str{kRefusedNote, sizeof kRefusedNote - 1});
  buf_close(out, attr);
}

void expand(Derive* d, Range args, Range item) {
  TokenBuf* out = &d->out;
  Error error{Str{"", 0}, 0, 0};
  bool fails = false;
  // A lone literal is what rustc passes for `#[io_forward::pinned = "…"]`,
  // which it reports itself, as it does for every attribute macro.
  const bool lone_literal =
      !is_empty(args) && next_tree(args.begin) == args.end && is_literal(*args.begin);
  if (!is_empty(args) && !lone_literal) {
    fail_at(&error, "`#[io_forward::pinned]` takes no arguments", args.begin->span,
            last_tree(args)->span);
    fails = true;
  }

  // The item's outer attributes: `#` and a bracket group, as long as they
  // come. What follows is the derives' to judge.
  Range attrs{item.begin, item.begin};
  while (attrs.end != item.end && is_punct(*attrs.end, '#') && next_tree(attrs.end) != item.end &&
         is_group(*next_tree(attrs.end), IOFWD_BRACKET))
    attrs.end = next_tree(next_tree(attrs.end));

  if (marked(attrs)) {
    // The first one marked the item; this one changes nothing.
    buf_copy(out, item);
    if (!fails) fail_at(&error, "`#[io_forward::pinned]` given twice", 0, 0);
    detail::to_compile_error(d, error);
    return;
  }
  bool any_derive = false;
  const Token* reader = first_reader(attrs, &any_derive);
  buf_copy(out, attrs);
  if (reader != nullptr) {
    write_marker(out, reader, attrs.end != item.end ? attrs.end->span : 0);
  } else {
    // One error at a time: the arguments' comes first.
    if (!fails)
      fail_at(&error,
              "`#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's async "
              "derives (`AsyncRead`, `FuturesAsyncRead`, …), named by its own name",
              0, 0);
    fails = true;
    // A derive of ours imported under another name still runs on the item.
    if (any_derive) write_refused_note(out);
  }
  buf_copy(out, Range{attrs.end, item.end});
  if (fails) detail::to_compile_error(d, error);
}

}  // namespace

bool reads_marker(const Token& name) {
  for (const derives::Row& row : derives::kRows)
    if (row.family != derives::kStd && is_ident(name, row.name)) return true;
  // Trait forwarding's derive (engine/forward, the crate's `forward`
  // feature) forwards a trait's pinned methods through the projection too.
  return is_ident(name, "Forward");
}

Placement placement(Range attrs, Error* error) {
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
    if (is_refused_note(t)) return kSilent;
    if (!is_this_attribute(t)) continue;
    bool any_derive = false;
    if (first_reader(Range{next_tree(next_tree(t)), attrs.end}, &any_derive) == nullptr)
      return kSilent;
    fail_at(error,
            "`#[io_forward::pinned]` goes above every `#[derive]` of io-forward's async derives",
            t->span, next_tree(t)->span);
    return kMisplaced;
  }
  return kProceed;
}

}  // namespace iofwd::pinned

extern "C" void iofwd_attribute_pinned(const iofwd_token* tokens, size_t args_len, size_t len,
                                       iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, args_len, len, iofwd::pinned::expand, out);
}
