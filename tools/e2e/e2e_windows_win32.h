// What the driver's commands share: a window's caption and class, and the end of a started
// program.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Texts are UTF-8 here and wide at Windows (the driver is no part of the product: conversions of
// its own).
inline std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string r(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, r.data(), n, nullptr, nullptr);
  r.resize(r.size() - 1);
  return r;
}

inline std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring r(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, r.data(), n);
  r.resize(r.size() - 1);
  return r;
}

inline std::string TextOf(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return Utf8(buf);
}

inline std::string ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return Utf8(buf);
}

// Waits up to timeout for the program's end and prints its exit code, or ends it when it is still
// running; closes its handles. Returns the exit code (259 when it had to be ended).
inline DWORD ReapProcess(PROCESS_INFORMATION& pi, DWORD timeout) {
  DWORD code = 259;
  if (WaitForSingleObject(pi.hProcess, timeout) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("exit code %lu\n", code);
  } else {
    std::printf("still running after %lu ms: terminated\n", timeout);
    TerminateProcess(pi.hProcess, 3);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}
