// Errors as values and aborts for internal faults.
//
// A problem with the user's input is an Error: one or more messages, each with
// the span range (start, end) that the compiler underlines. A fault that no
// input can cause is an abort: abort_derive throws detail::Abort, which only the
// C ABI boundary catches and turns into a failed derive with the message.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tokens/span.h"

namespace iofwd {

struct Message {
  std::string text;
  tokens::Span start;
  tokens::Span end;
};

// A user-input error. Every error the engine raises carries exactly one message;
// the compile-error conversion handles any number.
class Error {
 public:
  Error(std::string text, tokens::Span start, tokens::Span end) {
    messages_.push_back(Message{std::move(text), start, end});
  }
  Error(std::string text, tokens::Span at) : Error(std::move(text), at, at) {}

  const std::vector<Message>& messages() const { return messages_; }
  const Message& first() const { return messages_.front(); }

 private:
  std::vector<Message> messages_;
};

namespace detail {

// Thrown by abort_derive; caught only at the C ABI boundary.
struct Abort {
  std::string message;
};

}  // namespace detail

// Ends the derive with a message: for faults that no user input can cause.
[[noreturn]] inline void abort_derive(std::string message) {
  throw detail::Abort{std::move(message)};
}

// A value or exactly one Error. A tagged union rather than std::variant: the
// engine has dozens of Result types, and each variant instantiation cost
// compile time out of proportion to these two cases.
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
  // Reading the other alternative is a fault of the engine, never of input.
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

}  // namespace iofwd

// Propagates the error of a Result-returning expression, else yields its value.
#define IOFWD_TRY(var, expr)                                        \
  auto var##_result_ = (expr);                                      \
  if (!var##_result_.ok()) return std::move(var##_result_).error(); \
  auto var = std::move(var##_result_).value()
