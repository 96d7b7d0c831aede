// The handler of a control's event: a small callable (a lambda capturing a few pointers or
// references) held in place and called through one plain function. std::function would bring, for
// each of the many one-line handlers of the forms, code to copy and destroy it and a call path
// through its manager; this needs neither, because such a callable is copied as bytes.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace zut::ui {

template <typename Signature>
class TEvent;

// A callable that an event of these arguments can hold: anything but the event type itself.
template <typename F, typename... Args>
concept THandlerOf = !std::is_same_v<std::remove_cvref_t<F>, TEvent<void(Args...)>> &&
                     std::is_invocable_v<F&, Args...>;

template <typename... Args>
class TEvent<void(Args...)> {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <THandlerOf<Args...> F>
  TEvent(F handler) : Call(&Invoke<F>) {
    static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= sizeof(Storage) &&
                      alignof(F) <= alignof(void*),
                  "a handler captures at most four pointers or references");
    ::new (static_cast<void*>(Storage)) F(handler);
  }

  explicit operator bool() const { return Call != nullptr; }
  void operator()(Args... args) const { Call(Storage, args...); }

 private:
  template <typename F>
  static void Invoke(void* handler, Args... args) {
    (*static_cast<F*>(handler))(args...);
  }

  alignas(void*) mutable unsigned char Storage[4 * sizeof(void*)] = {};
  void (*Call)(void*, Args...) = nullptr;
};

}  // namespace zut::ui
