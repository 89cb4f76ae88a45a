// Where lexed tokens came from: the SourceMap behind the spans the lexer hands out.
//
// The lexer records one entry per token (and per group) it creates and gives the
// token the entry's handle. Handle 0 stays the call site and has no entry. One
// map belongs to one caller; nothing is shared between invocations.
#pragma once

#include <cstdint>
#include <vector>

namespace iofwd::text {

// Line is 1-based; column is 1-based and counts characters (not bytes), as the
// compiler's diagnostics do.
struct LineColumn {
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(LineColumn a, LineColumn b) {
    return a.line == b.line && a.column == b.column;
  }
};

struct SpanData {
  uint32_t lo = 0;   // byte offset of the first byte
  uint32_t hi = 0;   // byte offset one past the last byte
  LineColumn start;  // position of the first character
  LineColumn end;    // position just after the last character
};

class SourceMap {
 public:
  uint32_t add(const SpanData& d) {
    spans_.push_back(d);
    return static_cast<uint32_t>(spans_.size());
  }
  // nullptr for the call site or a handle this map did not make.
  const SpanData* lookup(uint32_t span) const {
    if (span == 0 || span > spans_.size()) return nullptr;
    return &spans_[span - 1];
  }
  size_t size() const { return spans_.size(); }

 private:
  std::vector<SpanData> spans_;
};

}  // namespace iofwd::text
