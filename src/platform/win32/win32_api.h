// The Windows headers for the Win32 backend, and owners of its handles and COM interfaces.
// Only sources inside this folder (and the Win32 tests) include it.
#pragma once

#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

// The A/W macros of these names would rename the methods of the platform interface.
#undef GetFileAttributes
#undef SetFileAttributes
#undef DeleteFile
#undef GetProfileString
#undef WriteProfileString
#undef RegCreateKey
#undef RegDeleteKey
#undef RegDeleteValue
#undef ExitWindows
#undef MessageBox

#include <utility>

#include "platform/platform.h"

namespace zut {

class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE h) : H(h) {}
  ~THandle() { Reset(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return H; }
  void Reset() {
    if (H && H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
    H = nullptr;
  }

 private:
  HANDLE H = nullptr;
};

class TFindHandle {
 public:
  explicit TFindHandle(HANDLE h) : H(h) {}
  ~TFindHandle() {
    if (Valid()) ::FindClose(H);
  }
  TFindHandle(const TFindHandle&) = delete;
  TFindHandle& operator=(const TFindHandle&) = delete;
  bool Valid() const { return H != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return H; }

 private:
  HANDLE H;
};

inline HKEY RootKey(TRegRoot root) {
  return root == TRegRoot::rrLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() { Reset(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  HKEY* Out() {
    Reset();
    return &K;
  }
  HKEY Get() const { return K; }
  void Reset() {
    if (K) ::RegCloseKey(K);
    K = nullptr;
  }

 private:
  HKEY K = nullptr;
};

template <typename T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() {
    if (P) P->Release();
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  T* operator->() const { return P; }
  T* Get() const { return P; }
  void** OutVoid() {
    if (P) P->Release();
    P = nullptr;
    return reinterpret_cast<void**>(&P);
  }

 private:
  T* P = nullptr;
};

}  // namespace zut
