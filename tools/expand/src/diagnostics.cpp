// Rendering diagnostics in the compiler's layout.
#include "diagnostics.h"

#include <algorithm>
#include <vector>

namespace iofwd::expand {
namespace {

using text::LineColumn;
using text::SpanData;

// The text of each line, line endings removed.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  // Text ending in a line break yields a final empty line, and empty text yields one empty line,
  // so the result has at least one entry. The views point into `text`, which must outlive them.
  while (true) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return lines;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The width on screen of the first `chars` characters of `line`.
size_t display_width(std::string_view line, size_t chars) {
  // Counts characters by their first bytes and stops early at the end of the line: for a tab
  // followed by `ab`, two characters give 4 + 1 = 5.
  size_t width = 0;
  for (size_t i = 0; i < line.size() && chars > 0; ++i) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (is_continuation(b)) continue;
    width += b == '\t' ? 4 : 1;
    --chars;
  }
  return width;
}

size_t char_count(std::string_view line) {
  size_t n = 0;
  for (unsigned char b : line) n += !is_continuation(b);
  return n;
}

// The line as shown: tabs as four spaces, and a byte that is not part of
// valid UTF-8 as U+FFFD, so that what is printed is text.
std::string expand_tabs(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    size_t len = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xE  ? 3
                 : (b >> 3) == 0x1E ? 4
                                    : 0;
    // The length test comes first because it keeps `line[i + k]` below inside the line.
    bool valid = len != 0 && i + len <= line.size();
    for (size_t k = 1; valid && k < len; ++k) valid = is_continuation(line[i + k]);
    if (!valid) {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte, not `len`, so that a valid character right after a broken sequence
      // is still shown.
      ++i;
    } else if (b == '\t') {
      out += "    ";
      ++i;
    } else {
      out.append(line.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Also true when `chars` is 0, that is, for a region starting in column 1.
bool only_whitespace(std::string_view line, size_t chars) {
  for (size_t i = 0; i < line.size() && chars > 0; ++i) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (is_continuation(b)) continue;
    if (b != ' ' && b != '\t') return false;
    --chars;
  }
  return true;
}

// Collects the snippet in `out_`, with the bars of numbered and unnumbered lines in one column. It
// holds views into the source text, so that text must outlive it.
class Renderer {
 public:
  Renderer(std::string_view text, uint32_t last_line) : lines_(split_lines(text)) {
    width_ = std::to_string(last_line).size();
  }

  std::string gutter() const { return std::string(width_, ' '); }

  std::string_view line(uint32_t number) const {
    return number >= 1 && number <= lines_.size() ? lines_[number - 1] : std::string_view();
  }

  // `NN | ` followed by `rest`.
  void numbered(uint32_t number, const std::string& rest) {
    std::string n = std::to_string(number);
    emit(std::string(width_ - n.size(), ' ') + n + " | " + rest);
  }
  // `   | ` followed by `rest`.
  void margin(const std::string& rest) { emit(gutter() + " | " + rest); }

  void emit(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out_ += line;
    out_ += '\n';
  }

  size_t width() const { return width_; }
  std::string take() { return std::move(out_); }

 private:
  std::vector<std::string_view> lines_;
  size_t width_;
  std::string out_;
};

}  // namespace

std::string render(const SourceFile& file, const Diagnostic& d) {
  const SpanData* a = file.map ? file.map->lookup(d.start) : nullptr;
  const SpanData* b = file.map ? file.map->lookup(d.end) : nullptr;
  // When the map knows just one of the two spans, that one stands for both; `a` is null below only
  // when neither is known.
  if (a == nullptr) a = b;
  if (b == nullptr) b = a;
  std::string out = "error: " + d.message + "\n";
  if (a == nullptr) {
    if (!d.help.empty()) out += "  = help: " + d.help + "\n";
    if (!d.note.empty()) out += "  = note: " + d.note + "\n";
    return out + "\n";
  }
  // The region covers both spans, whichever comes first.
  LineColumn start = a->lo <= b->lo ? a->start : b->start;
  LineColumn end = a->hi >= b->hi ? a->end : b->end;
  if (end.line > start.line && end.column == 1) {
    // Ending just after a line break is ending at the end of that line.
    --end.line;
    // The column is one past the line break: for `abc` it is 3 + 2 = 5, so a region over several
    // lines gets its last caret just after the `c`.
    end.column = static_cast<uint32_t>(char_count(split_lines(file.text)[end.line - 1]) + 2);
  }

  // Built after the adjustment above, since the number width comes from the final `end.line`.
  Renderer r(file.text, end.line);
  r.emit(r.gutter() + "--> " + file.name + ":" + std::to_string(start.line) + ":" +
         std::to_string(start.column));
  r.margin("");
  std::string_view first = r.line(start.line);
  const size_t start_col = display_width(first, start.column - 1);
  if (start.line == end.line) {
    // Both widths are in screen columns, so a tab before the region shifts the carets by four. An
    // empty region still gets one caret.
    size_t carets = display_width(first, end.column > 1 ? end.column - 1 : 0) - start_col;
    r.numbered(start.line, expand_tabs(first));
    r.margin(std::string(start_col, ' ') + std::string(std::max<size_t>(carets, 1), '^'));
  } else {
    const bool slash = only_whitespace(first, start.column - 1);
    if (slash) {
      r.numbered(start.line, "/ " + expand_tabs(first));
    } else {
      r.numbered(start.line, "  " + expand_tabs(first));
      // The source text starts two places after the margin, so one space and `start_col + 1`
      // underscores put the caret under the region's first character.
      r.margin(" " + std::string(start_col + 1, '_') + "^");
    }
    // Long regions show their first four lines and their last two.
    const bool elide = end.line - start.line > 6;
    for (uint32_t n = start.line + 1; n <= end.line; ++n) {
      if (elide && n == start.line + 4) {
        r.emit("..." + std::string(r.width(), ' ') + "|");
        n = end.line - 2;
        continue;
      }
      r.numbered(n, "| " + expand_tabs(r.line(n)));
    }
    std::string_view last = r.line(end.line);
    // `end.column` is one past the region, so taking off 2 counts the characters before its last
    // one, and the caret lands under that last character.
    size_t last_col = display_width(last, end.column >= 2 ? end.column - 2 : 0);
    r.margin("|" + std::string(last_col + 1, '_') + "^");
  }
  if (!d.help.empty() || !d.note.empty()) r.margin("");
  if (!d.help.empty()) r.emit(r.gutter() + " = help: " + d.help);
  if (!d.note.empty()) r.emit(r.gutter() + " = note: " + d.note);
  return out + r.take() + "\n";
}

}  // namespace iofwd::expand
