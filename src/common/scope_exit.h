// An action that runs when a scope ends, however it ends: the clean-up of a step that has no
// object of its own to own it (a restored cursor, a closed segment, events put back).
#pragma once

#include <utility>

namespace zut {

template <typename F>
class TScopeExit {
 public:
  explicit TScopeExit(F f) : Action(std::move(f)) {}
  ~TScopeExit() { Action(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F Action;
};

}  // namespace zut
