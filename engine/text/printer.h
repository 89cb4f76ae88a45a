// The printer: token trees to text, deterministically.
//
// Trees are separated by one space, except after joint punctuation. Groups print
// their delimiters around their contents; invisible groups print their contents
// only. Identifiers and literals print their text (see `append_literal_source`
// for the one exception). The same trees always print the same text: this is
// the rendered text that type comparisons and messages use, and it lexes back
// to the same trees.
#pragma once

#include <string>
#include <string_view>

#include "text/token_stream.h"

namespace iofwd::text {

std::string print(const TokenStream& stream);
// Prints the trees of a run.
std::string print(Range trees);
void print_to(std::string& out, Range trees);

// Appends source text that lexes to a literal of exactly `text`. That is the
// text itself, except that each CR LF in it is written CR CR LF: a lexer reads
// every CR LF of its input as LF, once, so a literal holds CR LF only where its
// source had a lone CR before a line ending, which a string allows in the
// whitespace that a `\` at the end of a line skips.
void append_literal_source(std::string& out, std::string_view text);

}  // namespace iofwd::text
