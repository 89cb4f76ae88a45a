// Errors as values, and aborts, for the text tools.
//
// A problem with text a tool was given (a literal that does not lex, a trait
// definition that does not parse) is an Error: messages, each with the span
// range (start, end) that the compiler underlines. A trait definition that
// the engine cannot forward aborts the derive: abort_derive throws Abort,
// which the text entry point catches and hands to its host as the derive's
// failure, so nothing thrown crosses the C ABI.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace iofwd::text {

struct Message {
  std::string text;
  uint32_t start;
  uint32_t end;
};

// The owning counterpart of the core's iofwd::Error, whose message is a view
// of static text or of a derive's arena: a tool's error outlives both.
class Error {
 public:
  Error(std::string text, uint32_t start, uint32_t end) {
    messages_.push_back(Message{std::move(text), start, end});
  }
  Error(std::string text, uint32_t at) : Error(std::move(text), at, at) {}

  const std::vector<Message>& messages() const { return messages_; }
  const Message& first() const { return messages_.front(); }

 private:
  std::vector<Message> messages_;
};

// Thrown by abort_derive; caught only by the text entry point.
struct Abort {
  std::string message;
};

// Ends the derive with a message: for trait definitions that cannot be
// forwarded, which are the front end's fault, never the user's.
[[noreturn]] inline void abort_derive(std::string message) { throw Abort{std::move(message)}; }

// A value or exactly one Error, as a tagged union.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true), value_(std::move(value)) {}
  Result(Error error) : ok_(false), error_(std::move(error)) {}
  Result(Result&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(o.ok_) {
    construct_from(std::move(o));
  }
  Result(const Result& o) : ok_(o.ok_) { construct_from(o); }
  Result& operator=(Result&& o) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      construct_from(std::move(o));
    }
    return *this;
  }
  Result& operator=(const Result& o) {
    if (this != &o) {
      Result copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }
  Error&& error() && { return std::move(checked_error()); }

 private:
  // Reading the other alternative is a fault of the tool, never of input.
  T& checked_value() {
    if (!ok_) abort_derive("io-forward: a failed result read as a value");
    return value_;
  }
  Error& checked_error() {
    if (ok_) abort_derive("io-forward: a successful result read as an error");
    return error_;
  }
  template <class R>
  void construct_from(R&& o) {
    if (ok_)
      new (&value_) T(std::forward<R>(o).value_);
    else
      new (&error_) Error(std::forward<R>(o).error_);
  }
  void destroy() {
    if (ok_)
      value_.~T();
    else
      error_.~Error();
  }

  bool ok_;
  union {
    T value_;
    Error error_;
  };
};

}  // namespace iofwd::text

// Propagates the error of a Result-returning expression, else yields its value.
#define IOFWD_TRY(var, expr)                                        \
  auto var##_result_ = (expr);                                      \
  if (!var##_result_.ok()) return std::move(var##_result_).error(); \
  auto var = std::move(var##_result_).value()
