// An event: a small callable (a lambda capturing a few pointers or references) held in place and
// called through one plain function. std::function would bring, for each of the many one-line
// handlers, code to copy and destroy it and a call path through its manager; this needs neither,
// because such a callable is copied as bytes. A handler that needs more state captures a pointer
// to it.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace zut {

template <typename Signature>
class TEvent;

// A callable that an event of this signature can hold: anything but the event type itself.
template <typename F, typename R, typename... Args>
concept THandlerOf = !std::is_same_v<std::remove_cvref_t<F>, TEvent<R(Args...)>> &&
                     std::is_invocable_r_v<R, F&, Args...>;

template <typename R, typename... Args>
class TEvent<R(Args...)> {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <typename F>
    requires THandlerOf<F, R, Args...>
  TEvent(F handler) : Call(&Invoke<F>) {
    static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= sizeof(Storage) &&
                      alignof(F) <= alignof(void*),
                  "a handler captures at most four pointers or references");
    ::new (static_cast<void*>(Storage)) F(handler);
  }

  explicit operator bool() const { return Call != nullptr; }
  R operator()(Args... args) const { return Call(Storage, args...); }

 private:
  template <typename F>
  static R Invoke(void* handler, Args... args) {
    return (*static_cast<F*>(handler))(args...);
  }

  alignas(void*) mutable unsigned char Storage[4 * sizeof(void*)] = {};
  R (*Call)(void*, Args...) = nullptr;
};

}  // namespace zut
