// iofwd_derive_trait: a derive for a trait given as Rust text, for front ends
// with traits of their own.
//
// The enum is parsed and judged by the core first, as for every derive; only
// a fitting enum reaches the step here, which lexes and parses the trait,
// checks that every method can be forwarded, and hands the core's impl writer
// a TraitView into the lexed definition. A definition that cannot be
// forwarded is the front end's fault, never the user's, so it aborts the
// derive. Exceptions are the text tools' own business: the step turns each
// into the derive's abort, and nothing thrown crosses the C ABI.
#include "text/derive_trait.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/derive.h"
#include "core/enum_impl.h"
#include "text/expr.h"
#include "text/item_trait.h"
#include "text/lexer.h"
#include "text/path.h"
#include "text/printer.h"
#include "text/result.h"

namespace iofwd::syntax {
namespace {

// The path type `Self`: as a path it has one segment, `Self`, with no
// `<T as Trait>::` prefix, no leading `::` and no arguments, so it is that
// one identifier.
bool is_self_type(Range ty) { return ty.end - ty.begin == 1 && is_ident(*ty.begin, "Self"); }

// The referent of `&T`, `&mut T`, `&'a T` or `&'a mut T`; empty for other types.
Range referent(Range ty) {
  Parser p = parser_of(ty, nullptr, nullptr);
  if (!peek_punct(p, '&')) return Range{ty.end, ty.end};
  bump(&p);
  if (peek_lifetime(p)) bump_n(&p, 2);
  if (peek_ident(p, "mut")) bump(&p);
  return rest(p);
}

// `Self` by value or by reference. `self: Pin<&mut Self>` is not among them:
// the core's pinned forwarding is only for the tables of derives that know
// their wrapped types are Unpin.
bool is_supported_receiver(const FnArg& receiver) {
  const Range ty = receiver.receiver_ty;
  if (is_empty(ty) || is_self_type(ty)) return true;
  const Range inner = referent(ty);
  return !is_empty(inner) && is_self_type(inner);
}

// The expression grammar's message when `pat` is not also an expression
// where the forwarded call has it, among the call's arguments; empty when it
// is.
std::string expression_problem(Range pat) {
  Arena arena;
  iofwd::Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(pat, &arena, &error);
  std::string problem;
  if (!parse_expr_list(&p)) problem.assign(error.message.ptr, error.message.len);
  arena_free(&arena);
  return problem;
}

}  // namespace

std::string forwarding_problem(const TraitItem& method) {
  const Signature& sig = method.sig;
  const std::string name = "method `" + std::string(text::view(*sig.ident)) + "` ";
  if (method.default_body != nullptr) return name + "has a body";
  if (sig.n_inputs == 0 || !sig.inputs[0].is_receiver) return name + "has no receiver";
  if (!is_supported_receiver(sig.inputs[0]))
    return name + "has unsupported receiver type: " + text::print(sig.inputs[0].receiver_ty);
  for (uint32_t i = 1; i < sig.n_inputs; ++i)
    if (sig.inputs[i].is_receiver)
      return name + "has a receiver in a position other than the first argument";
  for (uint32_t i = 1; i < sig.n_inputs; ++i) {
    std::string problem = expression_problem(sig.inputs[i].pat);
    if (!problem.empty()) return problem;
  }
  return std::string();
}

}  // namespace iofwd::syntax

namespace iofwd::text {
namespace {

using syntax::ItemTrait;
using syntax::Signature;

// What the entry point was given beside the enum.
struct TraitText {
  std::string_view path;
  std::string_view definition;
  const char* const* assoc_names;
  const size_t* assoc_lens;
  size_t n_assoc;
};

std::string_view text_arg(const char* text, size_t len) {
  return len == 0 ? std::string_view() : std::string_view(text, len);
}

// A problem with the arguments themselves, before the input is looked at;
// null when there is none. Every message is static, so reporting one needs
// no memory.
const char* argument_problem(const char* path, size_t path_len, const char* definition,
                             size_t definition_len, const char* const* assoc_names,
                             const size_t* assoc_lens, size_t n_assoc) {
  if (path_len != 0 && path == nullptr) return "io-forward: null trait path";
  if (definition_len != 0 && definition == nullptr) return "io-forward: null trait definition";
  if (n_assoc != 0 && (assoc_names == nullptr || assoc_lens == nullptr))
    return "io-forward: null associated type names";
  for (size_t i = 0; i < n_assoc; ++i)
    if (assoc_lens[i] != 0 && assoc_names[i] == nullptr)
      return "io-forward: null associated type name";
  return nullptr;
}

[[noreturn]] void abort_with(const iofwd::Error& error) {
  abort_derive(std::string(error.message.ptr, error.message.len));
}

// Lexes text of the front end's. The output's tokens point at their texts
// after the step has returned and the stream is gone, so the texts move into
// the derive's arena, which the output owns.
TokenStream lex_into_arena(Derive* d, std::string_view text) {
  Result<TokenStream> lexed = lex(text);
  if (!lexed) abort_derive(lexed.error().first().text);
  TokenStream tokens = std::move(lexed).value();
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens.at(i);
    if (t.text_len != 0) t.text = arena_copy(&d->arena, t.text, t.text_len).ptr;
  }
  // A failed copy leaves a text shorter than its length.
  if (d->arena.failed) throw std::bad_alloc();
  return tokens;
}

// The impl spells each supertrait associated type name as it is given, so it
// must be exactly one identifier: no spaces, no comments, a keyword only raw.
bool is_assoc_type_name(std::string_view name) {
  Result<TokenStream> lexed = lex(name);
  if (!lexed || lexed->size() != 1) return false;
  const Token& t = (*lexed)[0];
  return is_ident(t) && view(t) == name && name != "_" && !is_reserved(t);
}

// The trait's items as the impl writer forwards them.
void collect_items(Derive* d, const ItemTrait& trait, List<parse::TraitItem>* out) {
  for (uint32_t i = 0; i < trait.n_items; ++i) {
    const syntax::TraitItem& item = trait.items[i];
    if (item.kind == syntax::kTraitOther) continue;  // constants, macros: not forwarded
    parse::TraitItem forwarded{};
    if (item.kind == syntax::kTraitType) {
      forwarded.kind = parse::kAssocType;
      forwarded.ident = item.ident;
    } else {
      const std::string problem = syntax::forwarding_problem(item);
      if (!problem.empty()) abort_derive(problem);
      const Signature& sig = item.sig;
      // The patterns of the inputs after the receiver.
      const uint32_t n = sig.n_inputs - 1;
      Range* args = static_cast<Range*>(arena_alloc(&d->arena, n * sizeof(Range)));
      if (args == nullptr) throw std::bad_alloc();
      for (uint32_t a = 0; a < n; ++a) args[a] = sig.inputs[a + 1].pat;
      forwarded.kind = parse::kMethod;
      forwarded.receiver = parse::kSelfOrRef;
      forwarded.attrs = item.attrs;
      forwarded.sig = sig.tokens;
      forwarded.ident = sig.ident;
      forwarded.args = args;
      forwarded.n_args = n;
    }
    parse::TraitItem* slot = list_push(&d->arena, out);
    if (slot == nullptr) throw std::bad_alloc();
    *slot = forwarded;
  }
}

void derive_from_text(Derive* d, const ast::EnumData& data, const TraitText& text) {
  const TokenStream path_tokens = lex_into_arena(d, text.path);
  const TokenStream def_tokens = lex_into_arena(d, text.definition);
  Token* assoc = static_cast<Token*>(arena_alloc(&d->arena, text.n_assoc * sizeof(Token)));
  if (assoc == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < text.n_assoc; ++i) {
    const std::string_view name = text_arg(text.assoc_names[i], text.assoc_lens[i]);
    if (!is_assoc_type_name(name))
      abort_derive("io-forward: `" + std::string(name) + "` is not an associated type name");
    assoc[i] = Token{};
    assoc[i].kind = IOFWD_IDENT;
    assoc[i].text = arena_copy(&d->arena, name.data(), name.size()).ptr;
    assoc[i].text_len = static_cast<uint32_t>(name.size());
  }
  if (d->arena.failed) throw std::bad_alloc();

  iofwd::Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(path_tokens.range(), &d->arena, &error);
  Range path;
  if (!syntax::parse_path(&p, &path)) abort_with(error);
  if (!at_end(p)) abort_derive("unexpected token after the trait path");
  p = parser_of(def_tokens.range(), &d->arena, &error);
  ItemTrait trait;
  if (!syntax::parse_item_trait(&p, &trait)) abort_with(error);
  if (!at_end(p)) abort_derive("unexpected token after the trait definition");

  List<parse::TraitItem> items;
  collect_items(d, trait, &items);

  parse::TraitView forwarded{};
  forwarded.path = path;
  const Generics& g = trait.generics;
  forwarded.generics = g.n_params != 0 || g.n_predicates != 0 ? &g : nullptr;
  forwarded.unsafety = trait.unsafety != nullptr;
  if (trait.n_supertraits != 0 && !trait.supertraits[0].is_lifetime)
    forwarded.first_supertrait = trait.supertraits[0].tokens;
  // The supertrait's associated types are named through it, as in
  // `<T as Supertrait>::Item`, where only a trait's path can stand.
  if (text.n_assoc != 0 && !is_empty(forwarded.first_supertrait)) {
    Parser bound = parser_of(forwarded.first_supertrait, &d->arena, &error);
    Range unused;
    if (!syntax::parse_path(&bound, &unused) || !at_end(bound))
      abort_derive("the first supertrait is not a trait's path: " +
                   print(forwarded.first_supertrait));
  }
  forwarded.supertrait_assoc_types = assoc;
  forwarded.n_supertrait_assoc_types = static_cast<uint32_t>(text.n_assoc);
  forwarded.items = items.items;
  forwarded.n_items = items.len;
  parse::derive_impl(d, data, forwarded);
}

void abort_with_message(Derive* d, const char* message) {
  derive_abort(d, message, std::strlen(message));
}

// The expansion step: everything thrown becomes the derive's abort.
void step(Derive* d, const ast::EnumData& data, const void* context) {
  try {
    derive_from_text(d, data, *static_cast<const TraitText*>(context));
  } catch (const Abort& abort) {
    derive_abort(d, abort.message.data(), abort.message.size());
  } catch (const std::bad_alloc&) {
    abort_with_message(d, kOutOfMemory);
  } catch (const std::exception& e) {
    abort_with_message(d, e.what());
  } catch (...) {
    abort_with_message(d, "io-forward: the engine threw an unknown exception");
  }
}

}  // namespace
}  // namespace iofwd::text

extern "C" void iofwd_derive_trait(const iofwd_token* tokens, size_t len, const char* path,
                                   size_t path_len, const char* definition, size_t definition_len,
                                   const char* const* assoc_names, const size_t* assoc_lens,
                                   size_t n_assoc, iofwd_output* out) {
  using namespace iofwd::text;
  if (out == nullptr) return;
  const char* problem = argument_problem(path, path_len, definition, definition_len, assoc_names,
                                         assoc_lens, n_assoc);
  if (problem != nullptr) {
    iofwd::detail::abort_output(out, problem);
    return;
  }
  const TraitText text{text_arg(path, path_len), text_arg(definition, definition_len), assoc_names,
                       assoc_lens, n_assoc};
  // Traits of any crate, no_std ones included: their users' errors go
  // through `::core`.
  iofwd::detail::run_derive(tokens, len, step, &text, out, iofwd::ErrorCrate::kCore);
}
