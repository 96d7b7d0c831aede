// What the driver's commands share: a window's caption and class, and the end of a started
// program.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline std::string TextOf(HWND h) {
  char buf[1024] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

inline std::string ClassOf(HWND h) {
  char buf[256] = {};
  GetClassNameA(h, buf, sizeof buf);
  return buf;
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
