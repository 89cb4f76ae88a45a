// Types and paths, kept as runs of tokens.
//
// The engine never interprets a type beyond a few questions: is it a single
// identifier, is it `Self` or a reference to `Self`. So a type is the run of
// trees that the grammar assigns to it, copied with its spans; printing it
// gives back exactly those trees.
#pragma once

#include "syntax/parse_stream.h"

namespace iofwd::syntax {

struct Type {
  TokenStream tokens;

  // type: a non-empty run of trees, ending outside angle brackets before
  // `,` `;` `=` `|` `:` `>`, a brace group or `where`.
  static Result<Type> parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }

  // The identifier when the type is a path of exactly one identifier: no
  // leading `::`, no generic arguments, no qualified self.
  const Token* single_ident() const;
  // The type is the path `Self`.
  bool is_self() const;
  // The type is `&Self`, `&mut Self`, `&'a Self` or `&'a mut Self`.
  bool is_ref_to_self() const;
};

struct Path {
  TokenStream tokens;

  // path: `::`? segment (`::` segment)*
  // segment: ident ( `::`? `<` … `>` | `(` … `)` ( `->` type )? )?
  static Result<Path> parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }
};

// Takes a `<` … `>` run whose `<` is the current tree, through the matching
// `>`. "expected `>`" when the level ends first.
Result<Unit> take_angle_brackets(ParseStream& ps, TokenStream& out);
// take_angle_brackets for a caller that only checks the run: nothing copied.
Result<Unit> skip_angle_brackets(ParseStream& ps);

}  // namespace iofwd::syntax
