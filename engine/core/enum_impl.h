// EnumImpl: the impl of one trait for one validated enum, written once,
// straight into the derive's output, in output order.
//
// The trait comes as a TraitView: views of its tokens (a compile-time table
// for the derives this crate ships, or a lexed definition for a front end with
// traits of its own) that say what to forward. Nothing here fails on input:
// the enum was validated before, and the trait is the front end's own.
#pragma once

#include "derive.h"
#include "enum_data.h"

namespace iofwd::parse {

// How a forwarded method takes `self`: `self`, `&self` or `&mut self` in any
// spelling (the match binds the wrapped value the same way), or
// `self: Pin<&mut Self>`, which is unpinned for the match and pinned again
// around the wrapped value, for wrapped types that are `Unpin` (or, with a
// projection, projected).
enum ReceiverKind : uint8_t { kSelfOrRef, kPinned };

enum TraitItemKind : uint8_t { kMethod, kAssocType };

// An item the writer forwards, as views of the trait's tokens: made from a
// table's fixed::Method (derive_fixed) or from the text grammar's lossless
// syntax::TraitItem (text/derive_trait.cpp).
struct TraitItem {
  TraitItemKind kind;
  ReceiverKind receiver;  // methods
  Range attrs;            // methods: the attributes, copied unchanged
  Range sig;              // methods: the whole signature, qualifiers to where clause
  const Token* ident;     // the method's or associated type's name
  const Range* args;      // methods: the patterns of the inputs after the receiver
  uint32_t n_args;
  bool awaited;  // methods: an `async fn`, whose forwarded call is awaited
};

struct TraitView {
  Range path;                // the trait's path, without generic arguments
  const Generics* generics;  // the trait's own parameters and where clause; null for none
  bool unsafety;             // `unsafe trait`, implemented by an `unsafe impl`
  Range first_supertrait;    // the first supertrait bound when it is a trait; else empty
  const Token* supertrait_assoc_types;  // identifiers of that supertrait's associated
  uint32_t n_supertrait_assoc_types;    // types that every variant must agree on
  const TraitItem* items;               // what to forward, in order
  uint32_t n_items;
  // What `$0` … in the trait's own tokens stand for (a crate path, say); null
  // when they hold none.
  const Range* holes;
  uint32_t n_holes;
  // A bound every wrapped type must also meet (`::std::marker::Unpin` for
  // pinned receivers): added beside the trait's, and alone on a type that
  // mentions no type parameter. Empty for none.
  Range extra_bound;
  // The projection enum of `#[io_forward::pinned]` (pinned.h), or null:
  // when set, a pinned method matches on `Self::__io_forward_project(self)`
  // and hands the wrapped value on as the `Pin` it gets.
  const Token* projection;
  // Bound every wrapped type, not only those that mention a type parameter
  // of the enum: for a trait with parameters of its own, whose bound on any
  // type names them, so that rustc never checks it apart from the impl.
  bool bound_all_types;
  // One per variant, or null for none: a path whose functions stand in for
  // the trait's methods for that variant (`path::m(x, …)`), or empty for
  // the trait's own. Such a variant's type gets no bound.
  const Range* with_paths;
  // With `replace_bounds`, `bounds` (where predicates, possibly none) are
  // written instead of the bounds on the wrapped types.
  bool replace_bounds;
  Range bounds;
};

// Writes `#[automatically_derived] impl … { … }` for `data` and `trait` into
// `d->out`: the enum's generics merged with the trait's, bounds on the
// wrapped types, the self type, and a forwarding method per method and an
// alias per associated type, in the trait's order.
void derive_impl(Derive* d, const ast::EnumData& data, const TraitView& trait);

}  // namespace iofwd::parse
