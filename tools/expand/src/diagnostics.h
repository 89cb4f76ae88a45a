// Errors rendered as the compiler renders them: the message, ` --> FILE:LINE:COL`,
// the source lines of the region with their numbers, and carets under it.
//
// A region on one line gets carets under every character. A region over
// several lines is drawn as the compiler draws it: from a `/` in the margin
// when only whitespace precedes its start, else from an underscore line up to
// the start; a `|` down the margin, and `|___^` up to its last character; a
// region longer than seven lines shows its first four and last two, with
// `...` between. Tabs show as four spaces.
#pragma once

#include <string>
#include <string_view>

#include "run_derive.h"
#include "text/source_map.h"

namespace iofwd::expand {

struct SourceFile {
  std::string name;  // as shown after `-->`
  std::string_view text;
  const text::SourceMap* map;
};

// The diagnostic as `error: …` lines, ending with an empty line. A span the
// map does not know (the call site of text that has no file) shows the
// message alone.
std::string render(const SourceFile& file, const Diagnostic& d);

}  // namespace iofwd::expand
