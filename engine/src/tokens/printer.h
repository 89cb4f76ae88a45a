// The printer: token trees to text, deterministically.
//
// Trees are separated by one space, except after joint punctuation. Groups print
// their delimiters around their contents; invisible groups print their contents
// only. Identifiers and literals print their text. The same trees always print
// the same text: this is the rendered text that type comparisons and messages
// use, and it lexes back to the same trees.
#pragma once

#include <string>

#include "tokens/token.h"

namespace iofwd::tokens {

std::string print(const TokenStream& stream);
// Prints the trees in [from, to), two cursors on the same level.
std::string print(Cursor from, Cursor to);
void print_to(std::string& out, Cursor from, Cursor to);

}  // namespace iofwd::tokens
