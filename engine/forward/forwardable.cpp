// `#[io_forward::forwardable]`: the trait again, unchanged, and the hidden
// `macro_rules!` that hands its definition to the derives that forward it.
//
// For `pub trait Shape { … }` in any module it writes
//
//   pub trait Shape { … }
//   #[doc(hidden)] #[macro_export] #[allow(unused_macros)]
//   macro_rules! __io_forward_trait_Shape_<hash> {
//       (($($c:tt)*) $($t:tt)*) => { $($c)*::__forward! { [<definition>] [] $($t)* } };
//   }
//   #[doc(hidden)] #[allow(unused_imports)] pub use __io_forward_trait_Shape_<hash> as Shape;
//
// The `use` gives the macro the trait's name and path in the macro namespace,
// beside the trait in the type namespace, so whatever path names the trait
// names its macro too: in the same module, another one, or another crate.
// The `use` names the macro by one segment, which rustc resolves through the
// macro's textual scope: an absolute path to a `#[macro_export]` macro that
// an expansion wrote is refused within its crate. Its tokens carry the call
// site, whose edition (the macro crate's) reads a one-segment `use` that way
// in a 2015 crate too. Only a `pub` trait's macro is exported, to the crate
// root, which is why its name holds a hash of the definition; any other
// stays in its module, and its `use` takes the trait's visibility.
//
// The definition handed on is the trait's header and items with their
// `#[cfg]`s, bodies dropped: all the derive reads, and no token of a body
// (a `$` in one, say) can disturb the `macro_rules!`. Its `crate::` paths
// become `$crate::`, so that they name the trait's crate in any other. With `remote = path`
// the item is a restatement of the foreign trait at `path`, written nowhere:
// only the macro is, and nothing of it can draw a warning.
#include "../core/fixed.h"
#include "forward.h"
#include "trait_def.h"

namespace iofwd::fwd {
namespace {

constexpr auto kHidden = IOFWD_FIXED_TOKENS("#[doc(hidden)]");
constexpr auto kExport = IOFWD_FIXED_TOKENS("#[macro_export]");
constexpr auto kMacroHead = IOFWD_FIXED_TOKENS("#[allow(unused_macros)] macro_rules!");
// `$0` the definition, `$1` the remote path.
constexpr auto kMacroRule = IOFWD_FIXED_TOKENS(
    "( ( $ ( $ c : tt ) * ) $ ( $ t : tt ) * ) =>"
    " { $ ( $ c ) * :: __forward ! { [ $0 ] [ $1 ] $ ( $ t ) * } } ;");
// For a trait that cannot be forwarded, whose error the attribute reports:
// the derives that name it then write nothing, rather than errors of their
// own about a macro that is missing.
constexpr auto kEmptyRule = IOFWD_FIXED_TOKENS("( $ ( $ t : tt ) * ) => { } ;");
constexpr auto kUseHead = IOFWD_FIXED_TOKENS("#[doc(hidden)] #[allow(unused_imports)]");
constexpr char kNamePrefix[] = "__io_forward_trait_";

enum Visibility { kPrivate, kRestricted, kPublic };

// `pub` alone, restricted (`pub(crate)`, …), or none; through the invisible
// groups of a `$v:vis`.
Visibility visibility_of(Range vis) {
  bool pub = false;
  for (const Token* t = vis.begin; t != vis.end; ++t) {
    if (is_ident(*t, "pub")) pub = true;
    if (is_group(*t, IOFWD_PARENTHESIS)) return kRestricted;
  }
  return pub ? kPublic : kPrivate;
}

// args: ( `remote` `=` path )?
bool parse_args(Range args, Range* remote, Error* error, Arena* arena) {
  Parser p = parser_of(args, arena, error);
  *remote = Range{args.end, args.end};
  if (at_end(p)) return true;
  if (!peek_ident(p, "remote")) return fail_expected(&p, "`remote`");
  bump(&p);
  if (!peek_punct(p, '=')) return fail_expected(&p, "`=`");
  bump(&p);
  if (!at_end(p) && is_literal(*p.pos))
    return fail_here(&p,
                     "write the remote trait's path without quotes: `remote = path::to::Trait`");
  if (!parse_trait_path(&p, remote)) return false;
  return expect_end(&p);
}

// `crate ::` at `t`: a path from the trait's crate root.
bool is_crate_path(const Token* t, const Token* end) {
  return is_ident(*t, "crate") && end - t >= 3 && is_joint(t[1], ':') && is_punct(t[2], ':');
}

// Copies `r`, each `crate::` path written `$crate::`, which the
// `macro_rules!` resolves in the trait's crate wherever the derive is: the
// names in the signatures are otherwise resolved where the enum is. The
// copy walks the flat array once, keeping the open groups in a stack, so
// no nesting depth can exhaust the engine's own.
void copy_resolving_crate(Derive* d, TokenBuf* out, Range r) {
  struct Open {
    const Token* end;
    size_t at;
  };
  List<Open> open;
  for (const Token* t = r.begin; t != r.end; ++t) {
    while (open.len != 0 && open.items[open.len - 1].end == t)
      buf_close(out, open.items[--open.len].at);
    if (is_group(*t)) {
      Open* slot = list_push(&d->arena, &open);
      if (slot == nullptr) {
        out->failed = true;
        return;
      }
      *slot =
          Open{next_tree(t), buf_open(out, static_cast<iofwd_delimiter>(t->delimiter), t->span)};
      continue;
    }
    const Token* level_end = open.len != 0 ? open.items[open.len - 1].end : r.end;
    if (is_crate_path(t, level_end)) buf_punct(out, '$', IOFWD_JOINT, t->span);
    buf_copy(out, tree_of(t));
  }
  while (open.len != 0) buf_close(out, open.items[--open.len].at);
}

// The definition as the derive reads it: header and items, each item with
// its `#[cfg]`s, methods without their bodies.
void write_definition(Derive* d, TokenBuf* out, const TraitDef& def) {
  copy_resolving_crate(d, out, def.header);
  const size_t body = buf_open(out, IOFWD_BRACE, def.body->span);
  for (uint32_t i = 0; i < def.n_items; ++i) {
    const Item& item = def.items[i];
    if (item.kind == kSkippedItem) continue;
    for (const Token* t = item.attrs.begin; t != item.attrs.end; t = next_tree(next_tree(t)))
      if (is_cfg_attribute(t)) buf_copy(out, Range{t, next_tree(t + 1)});
    if (item.kind == kTypeItem) {
      copy_resolving_crate(d, out, item.tokens);
      continue;
    }
    const Method& m = item.method;
    copy_resolving_crate(d, out, m.head);
    copy_resolving_crate(d, out, tree_of(m.inputs));
    copy_resolving_crate(d, out, m.tail);
    buf_punct(out, ';', IOFWD_ALONE);
  }
  buf_close(out, body);
}

// `__io_forward_trait_<Name>_<hash>`: the hash tells apart exported macros
// of traits of one name in different modules, which all land in the crate
// root.
const Token* macro_name(Derive* d, const TraitDef& def, Range item, Range remote) {
  static const char kHex[] = "0123456789abcdef";
  uint64_t h = rendering_hash(item);
  if (!is_empty(remote)) h = h * 0x100000001b3ULL ^ rendering_hash(remote);
  // The trait's name, `_` and sixteen hex digits, as long as the name is.
  const Str name = ident_name(*def.ident);
  const size_t len = name.len + 17;
  char* suffix = static_cast<char*>(arena_alloc(&d->arena, len));
  if (suffix == nullptr) return nullptr;
  std::memcpy(suffix, name.ptr, name.len);
  suffix[name.len] = '_';
  for (int i = 0; i < 16; ++i) suffix[name.len + 1 + i] = kHex[(h >> (60 - 4 * i)) & 0xf];
  return made_ident(d, Str{kNamePrefix, sizeof kNamePrefix - 1}, Str{suffix, len});
}

// The macro and the `use` that names it after the trait.
void write_macro(Derive* d, const TraitDef& def, const Token* name, const TokenBuf* definition,
                 Range remote) {
  TokenBuf* out = &d->out;
  buf_copy(out, fixed::range(kHidden));
  if (visibility_of(def.vis) == kPublic) buf_copy(out, fixed::range(kExport));
  buf_copy(out, fixed::range(kMacroHead));
  buf_copy(out, tree_of(name));
  const size_t rules = buf_open(out, IOFWD_BRACE);
  if (definition != nullptr) {
    const Range holes[] = {Range{definition->data, definition->data + definition->len}, remote};
    buf_expand(out, fixed::range(kMacroRule), holes, 2);
  } else {
    buf_copy(out, fixed::range(kEmptyRule));
  }
  buf_close(out, rules);

  buf_copy(out, fixed::range(kUseHead));
  buf_copy(out, def.vis);
  buf_ident(out, "use");
  buf_copy(out, tree_of(name));
  buf_ident(out, "as");
  buf_copy(out, tree_of(def.ident));
  buf_punct(out, ';', IOFWD_ALONE);
}

void expand_forwardable(Derive* d, Range args, Range item) {
  Error error{Str{"", 0}, 0, 0};
  Error trait_error{Str{"", 0}, 0, 0};
  Range remote;
  const bool args_ok = parse_args(args, &remote, &error, &d->arena);
  TraitDef def{};
  Parser p = parser_of(item, &d->arena, &trait_error);
  const bool trait_ok = parse_trait_def(&p, &def) && expect_end(&p);
  const bool ok = args_ok && trait_ok;
  TokenBuf* out = &d->out;
  if (is_empty(remote)) buf_copy(out, item);
  if (!ok) write_error(d, args_ok ? trait_error : error);
  // Once the trait's name is known, its macro is written, whatever else
  // failed.
  if (def.ident == nullptr) return;
  const Token* name = macro_name(d, def, item, remote);
  if (name == nullptr) {
    derive_abort(d, kOutOfMemory, sizeof kOutOfMemory - 1);
    return;
  }
  if (!ok) {
    write_macro(d, def, name, nullptr, remote);
    return;
  }
  TokenBuf definition;
  definition.input = out->input;
  definition.input_len = out->input_len;
  write_definition(d, &definition, def);
  if (definition.failed) out->failed = true;
  write_macro(d, def, name, &definition, remote);
  buf_free(&definition);
}

}  // namespace
}  // namespace iofwd::fwd

extern "C" void iofwd_attribute_forwardable(const iofwd_token* tokens, size_t args_len, size_t len,
                                            iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, args_len, len, iofwd::fwd::expand_forwardable, out);
}
