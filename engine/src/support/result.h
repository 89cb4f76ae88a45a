// Errors as values and aborts for internal faults.
//
// A problem with the user's input is an Error: one or more messages, each with
// the span range (start, end) that the compiler underlines. A fault that no
// input can cause is an abort: abort_derive throws detail::Abort, which only the
// C ABI boundary catches and turns into a failed derive with the message.
#pragma once

#include <string>
#include <utility>
#include <variant>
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

// A value or exactly one Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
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

}  // namespace iofwd

// Propagates the error of a Result-returning expression, else yields its value.
#define IOFWD_TRY(var, expr)                                        \
  auto var##_result_ = (expr);                                      \
  if (!var##_result_.ok()) return std::move(var##_result_).error(); \
  auto var = std::move(var##_result_).value()
