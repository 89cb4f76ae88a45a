#include "tokens/fixed.h"

#include "support/result.h"

namespace iofwd::tokens {

namespace fixed_detail {

void unsupported_fixed_text() {
  // Only a table computed at run time can get here; tables are constants.
  abort_derive("fixed text outside what the compile-time tokeniser supports");
}

}  // namespace fixed_detail

TokenStream build_fixed(const FixedToken* tokens, size_t count, std::string_view text) {
  TokenStream out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const FixedToken& f = tokens[i];
    Token t;
    t.kind = f.kind;
    t.delimiter = f.delimiter;
    t.spacing = f.spacing;
    t.punct = f.punct;
    t.size = f.size;
    if (f.kind == Kind::Ident || f.kind == Kind::Literal) t.text = text.substr(f.start, f.len);
    out.push_raw(std::move(t));
  }
  return out;
}

}  // namespace iofwd::tokens
