// Generic parameter lists and where clauses.
//
// Every token is kept (angle brackets, colons, commas) so that a list prints
// back exactly as parsed. Three printings exist: as declared (the enum item),
// as an impl's parameters (lifetimes first, defaults dropped), and as the
// arguments of a path (`<'a, T, N>`).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "syntax/attribute.h"
#include "syntax/parse_stream.h"

namespace iofwd::syntax {

struct GenericParam {
  enum class Kind { Lifetime, Type, Const };

  Kind kind = Kind::Type;
  std::vector<Attribute> attrs;
  TokenStream const_token;    // `const`, for const parameters
  TokenStream name;           // the lifetime (two trees) or the identifier
  TokenStream colon;          // `:`, if written
  TokenStream bounds;         // lifetime or trait bounds; for const parameters the type
  TokenStream default_value;  // `=` and the default, if written
  TokenStream comma;          // the separator after this parameter, if any

  // The identifier's text (type and const parameters) or the lifetime's name.
  std::string name_text() const;

  void print(TokenStream& out) const;           // as declared, separator included
  void print_for_impl(TokenStream& out) const;  // without default or separator
  void print_argument(TokenStream& out) const;  // `'a`, `T` or `N`
};

struct WherePredicate {
  TokenStream tokens;
  TokenStream comma;

  // predicate: ( `for` `<` … `>` )? ( lifetime | type ) `:` bounds?
  static Result<WherePredicate> parse(ParseStream& ps);
};

struct WhereClause {
  TokenStream where_token;
  std::vector<WherePredicate> predicates;

  // where-clause: `where` ( predicate `,` )* predicate?
  // Ends before a brace group, a `;` or the end of the level.
  static Result<WhereClause> parse(ParseStream& ps);
  // `where` and the predicates with their separators, as declared: `where`
  // stays even with no predicate after it.
  void print_declared(TokenStream& out) const;
  // The same for an impl: nothing when there is no predicate.
  void print(TokenStream& out) const {
    if (!predicates.empty()) print_declared(out);
  }
  // Appends a predicate, giving the previous one a comma if it had none.
  void push(WherePredicate p);
};

struct Generics {
  TokenStream lt_token;  // `<`, when written
  std::vector<GenericParam> params;
  TokenStream gt_token;  // `>`, when written
  std::optional<WhereClause> where_clause;

  // generics: ( `<` ( param `,` )* param? `>` )?    (the where clause is
  // parsed separately by the item, where it stands)
  static Result<Generics> parse(ParseStream& ps);

  void print_params(TokenStream& out) const;          // as declared
  void print_impl_params(TokenStream& out) const;     // impl form
  void print_arguments(TokenStream& out) const;       // argument form; nothing when empty
  void print_where(TokenStream& out) const;           // impl form
  void print_declared_where(TokenStream& out) const;  // as declared

  // Appends a parameter, giving the previous one a comma if it had none.
  void push(GenericParam p);
  WhereClause& make_where_clause();
};

// Parses `tokens` as exactly one where predicate; aborts when it does not parse.
WherePredicate predicate_from_tokens(const TokenStream& tokens);

}  // namespace iofwd::syntax
