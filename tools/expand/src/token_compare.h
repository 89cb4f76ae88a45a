// Comparing two token streams as the compiler would see them: kind, text,
// character and delimiter, but neither spans nor spacing, which only say
// where the tokens were written.
#pragma once

#include <cstddef>
#include <string>

#include "text/token_stream.h"

namespace iofwd::expand {

struct TokenDifference {
  bool same = true;
  size_t index =
      0;  // flat entry where the streams part; on the shorter stream's end if one is a prefix
  std::string left;  // the tokens around it, for a message
  std::string right;
};

struct CompareOptions {
  // A `,` that ends a list, before a closing delimiter or a brace group (the
  // end of a where clause), counts as absent: the one liberty rustfmt takes
  // with tokens.
  bool ignore_trailing_commas = false;
  // Invisible groups count as their contents: printed Rust has no way to
  // write them.
  bool ignore_invisible_groups = false;
  // `r#name` counts as `name`: the compiler's printer writes the `r#` only
  // where the name is a keyword.
  bool ignore_raw_prefix = false;
};

// The stream as one line of text, a space between every two tokens and `»`
// for the end of a group, under the same rules as compare_tokens: two streams
// compare the same exactly when their texts are equal.
std::string canonical_text(const text::TokenStream& stream, CompareOptions options);

TokenDifference compare_tokens(const text::TokenStream& left, const text::TokenStream& right,
                               CompareOptions options);

}  // namespace iofwd::expand
