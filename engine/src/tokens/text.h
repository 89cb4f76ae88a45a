// The text of an identifier or a literal, as a token carries it.
//
// Tokens are copied often (parsing takes runs of them, printing and templates
// copy them again), so copying one must be cheap. Texts of up to 15 bytes,
// which covers nearly every identifier, live inside the object; a longer text
// is one immutable heap block shared by all its copies through a count. The
// count is not atomic: a token belongs to one derive, which runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace iofwd::tokens {

class Text {
 public:
  Text() noexcept { set_inline_size(0); }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit, like std::string
  Text(const char* s) : Text(std::string_view(s)) {}
  Text(const std::string& s) : Text(std::string_view(s)) {}
  Text(const Text& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    if (is_heap()) ++heap()->refs;
  }
  Text(Text&& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.set_inline_size(0);
  }
  Text& operator=(const Text& other) noexcept {
    if (this != &other) {
      Text copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(raw_, other.raw_, sizeof raw_);
      other.set_inline_size(0);
    }
    return *this;
  }
  ~Text() { release(); }

  std::string_view view() const {
    if (is_heap()) {
      const Heap* h = heap();
      return std::string_view(h->data(), h->size);
    }
    return std::string_view(raw_, static_cast<unsigned char>(raw_[kTag]));
  }
  operator std::string_view() const { return view(); }  // NOLINT: implicit on purpose
  std::string str() const { return std::string(view()); }

  const char* data() const { return view().data(); }
  size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }
  char operator[](size_t i) const { return view()[i]; }
  char front() const { return view().front(); }
  char back() const { return view().back(); }
  std::string_view substr(size_t pos, size_t n = std::string_view::npos) const {
    return view().substr(pos, n);
  }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend bool operator!=(const Text& a, const Text& b) { return a.view() != b.view(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend bool operator!=(const Text& a, std::string_view b) { return a.view() != b; }
  friend bool operator==(std::string_view a, const Text& b) { return a == b.view(); }
  friend bool operator!=(std::string_view a, const Text& b) { return a != b.view(); }
  friend bool operator==(const Text& a, const char* b) { return a.view() == b; }
  friend bool operator!=(const Text& a, const char* b) { return a.view() != b; }
  friend bool operator==(const Text& a, const std::string& b) { return a.view() == b; }
  friend bool operator!=(const Text& a, const std::string& b) { return a.view() != b; }
  friend bool operator==(const std::string& a, const Text& b) { return a == b.view(); }
  friend bool operator!=(const std::string& a, const Text& b) { return a != b.view(); }
  friend std::string operator+(const char* a, const Text& b) { return a + b.str(); }

 private:
  struct Heap {
    uint32_t refs;
    uint32_t size;
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    char* data() { return reinterpret_cast<char*>(this + 1); }
  };

  static constexpr size_t kInline = 15;
  static constexpr size_t kTag = 15;  // inline size, or kHeapTag
  static constexpr unsigned char kHeapTag = 0xFF;

  bool is_heap() const { return static_cast<unsigned char>(raw_[kTag]) == kHeapTag; }
  Heap* heap() const {
    Heap* h;
    std::memcpy(&h, raw_, sizeof h);
    return h;
  }
  void set_inline_size(size_t n) { raw_[kTag] = static_cast<char>(n); }

  void assign(std::string_view s) {
    if (s.size() <= kInline) {
      if (!s.empty()) std::memcpy(raw_, s.data(), s.size());
      set_inline_size(s.size());
      return;
    }
    // Heap blocks are char arrays, so they are freed as such; the header sits
    // at their start, suitably aligned by operator new.
    char* block = new char[sizeof(Heap) + s.size()];
    Heap* h = reinterpret_cast<Heap*>(block);
    h->refs = 1;
    h->size = static_cast<uint32_t>(s.size());
    std::memcpy(h->data(), s.data(), s.size());
    std::memcpy(raw_, &h, sizeof h);
    raw_[kTag] = static_cast<char>(kHeapTag);
  }
  void release() noexcept {
    if (!is_heap()) return;
    Heap* h = heap();
    if (--h->refs == 0) delete[] reinterpret_cast<char*>(h);
    set_inline_size(0);
  }

  alignas(8) char raw_[16];
};

}  // namespace iofwd::tokens
