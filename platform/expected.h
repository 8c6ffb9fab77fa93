#pragma once
// A value-or-error return type for the platform layer (no exceptions cross it).
// Shaped after std::expected so the code moves over when the toolchain has it.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace zol {

// A failure: a domain ("posix", "sqlite", "glib", "json", ...), a code within it and
// a human-readable description.
struct Error {
  std::string domain;
  long code = 0;
  std::string message;

  static Error posix(int errnoValue, std::string context = {});
  static Error make(std::string domain, long code, std::string message) {
    return Error{std::move(domain), code, std::move(message)};
  }
  // "message (domain code)" for logs.
  std::string describe() const;
};

template <typename E>
struct Unexpected {
  E error;
};
inline Unexpected<Error> unexpected(Error error) { return {std::move(error)}; }

template <typename T, typename E = Error>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : storage_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return storage_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(storage_); }
  const T& value() const& { assert(has_value()); return std::get<0>(storage_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(storage_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { assert(!has_value()); return std::get<1>(storage_); }
  E&& error() && { assert(!has_value()); return std::get<1>(std::move(storage_)); }

  template <typename U>
  T value_or(U&& fallback) const& { return has_value() ? value() : T(std::forward<U>(fallback)); }

 private:
  std::variant<T, E> storage_;
};

template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : error_(std::move(failure.error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const E& error() const& { assert(failed_); return error_; }
  E&& error() && { assert(failed_); return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace zol

// Returns the error of a failed Expected from the enclosing function.
#define ZOL_TRY(expr)                                              \
  do {                                                             \
    auto&& zol_try_result_ = (expr);                               \
    if (!zol_try_result_) return ::zol::unexpected(std::move(zol_try_result_).error()); \
  } while (false)
