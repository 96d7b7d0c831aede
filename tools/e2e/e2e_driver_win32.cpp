// The end-to-end driver: runs under the same Wine as the program it drives, finds its windows by
// caption and class, and acts as a user would (posting WM_COMMAND to click a button; BM_CLICK sent
// from another process does not take effect under Wine).
//
//   zut_e2e_driver run <exe> <caption> <ready-file> <go-file> <timeout-ms>
//     Starts exe, waits for a visible top-level window with that caption, lists the program's
//     windows, holds the program still while ready-file exists and go-file does not (so a
//     screenshot sees a steady screen), then waits for the program's end. Exit code 0 when the
//     window was seen and the program ended by itself with exit code 0.
//   zut_e2e_driver run <exe> <caption> <ready-file> <go-file> <timeout-ms> dblclick-icon
//     The same, but instead of holding the program still, double-clicks the icon at the top right
//     of that window as soon as the program waits in its loop.
//   zut_e2e_driver click <dialog-caption> <button-text> <timeout-ms>
//     Clicks a button of a dialog once both exist.
//   zut_e2e_driver script <exe> <script-file> <log-file>
//     Starts exe and carries out a script of user steps (e2e_script_win32.cpp).
//   zut_e2e_driver start <command-line> <timeout-ms>
//     Starts a command line as Windows starts a registered command (the program's path need not
//     be quoted) and waits for the program's end. Exit code 0 when it ended with exit code 0.
//   zut_e2e_driver wait <dialog-caption> <timeout-ms>
//     Waits for a visible dialog box (class #32770) with that caption and prints the texts of its
//     controls.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_script_win32.h"
#include "e2e_windows_win32.h"

namespace {

struct TFound {
  HWND Window = nullptr;
  std::string Caption, ClassName;
  bool Visible = false;
  DWORD ProcessId = 0;
};

BOOL CALLBACK Collect(HWND h, LPARAM l) {
  auto* list = reinterpret_cast<std::vector<TFound>*>(l);
  TFound f;
  f.Window = h;
  f.Caption = TextOf(h);
  f.ClassName = ClassOf(h);
  f.Visible = IsWindowVisible(h) != FALSE;
  GetWindowThreadProcessId(h, &f.ProcessId);
  list->push_back(f);
  return TRUE;
}

std::vector<TFound> TopLevelWindows() {
  std::vector<TFound> list;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&list));
  return list;
}

std::vector<TFound> ChildWindows(HWND parent) {
  std::vector<TFound> list;
  EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&list));
  return list;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Run(const std::string& exe, const std::string& caption, const std::string& readyFile,
        const std::string& goFile, DWORD timeout, bool doubleClickIcon) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring commandLine = Wide("\"" + exe + "\"");
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    std::printf("cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
    return 2;
  }
  HWND window = nullptr;
  const DWORD start = GetTickCount();
  while (!window && GetTickCount() - start < timeout) {
    for (const TFound& f : TopLevelWindows())
      if (f.ProcessId == pi.dwProcessId && f.Visible && f.Caption == caption) window = f.Window;
    if (!window) {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
      Sleep(10);
    }
  }
  const bool seen = window != nullptr;
  if (seen) {
    const DWORD seenAt = GetTickCount() - start;
    // A sent message is answered only from the program's message loop, that is after the
    // window's first layout and paint; the paint reaches the screen while the loop waits.
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    const DWORD idleAt = GetTickCount() - start;
    std::printf("seen after %lu ms, in its loop after %lu ms\n", seenAt, idleAt);
    if (doubleClickIcon) {
      // The 32-pixel icon sits 48 pixels from the right edge, 8 from the top.
      RECT client{};
      GetClientRect(window, &client);
      PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(client.right - 32, 24));
      std::printf("double-clicked the icon after %lu ms\n", idleAt);
    }
  }
  if (seen && !doubleClickIcon) {
    Sleep(200);
    // Keep the program still for the screenshot.
    SuspendThread(pi.hThread);
    std::printf("still shown %d\n", IsWindowVisible(window) ? 1 : 0);
    for (const TFound& f : TopLevelWindows()) {
      if (f.ProcessId != pi.dwProcessId) continue;
      RECT r{};
      GetWindowRect(f.Window, &r);
      std::printf("window class=\"%s\" caption=\"%s\" visible=%d rect=%ld,%ld,%ld,%ld\n",
                  f.ClassName.c_str(), f.Caption.c_str(), f.Visible ? 1 : 0, r.left, r.top, r.right,
                  r.bottom);
    }
    std::fflush(stdout);
    HANDLE ready = CreateFileA(readyFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    const DWORD waitStart = GetTickCount();
    while (!FileExists(goFile) && GetTickCount() - waitStart < timeout) Sleep(20);
    ResumeThread(pi.hThread);
  } else if (!seen) {
    std::printf("no visible window \"%s\" within %lu ms\n", caption.c_str(), timeout);
  }
  const DWORD code = ReapProcess(pi, timeout);
  return seen && code == 0 ? 0 : 1;
}

int Click(const std::string& dialogCaption, const std::string& buttonText, DWORD timeout) {
  const DWORD start = GetTickCount();
  do {
    for (const TFound& dialog : TopLevelWindows()) {
      if (!dialog.Visible || dialog.Caption != dialogCaption) continue;
      for (const TFound& child : ChildWindows(dialog.Window)) {
        if (child.Caption != buttonText) continue;
        int id = GetDlgCtrlID(child.Window);
        PostMessageA(dialog.Window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(child.Window));
        std::printf("clicked \"%s\" in \"%s\"\n", buttonText.c_str(), dialogCaption.c_str());
        return 0;
      }
    }
    Sleep(20);
  } while (GetTickCount() - start < timeout);
  std::printf("no button \"%s\" in a dialog \"%s\"\n", buttonText.c_str(), dialogCaption.c_str());
  return 1;
}

int StartCommandLine(const std::string& command, DWORD timeout) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring commandLine = Wide(command);
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    std::printf("cannot start %s (error %lu)\n", command.c_str(), GetLastError());
    return 2;
  }
  return ReapProcess(pi, timeout) == 0 ? 0 : 1;
}

int Wait(const std::string& dialogCaption, DWORD timeout) {
  const DWORD start = GetTickCount();
  do {
    for (const TFound& dialog : TopLevelWindows()) {
      if (!dialog.Visible || dialog.Caption != dialogCaption || dialog.ClassName != "#32770")
        continue;
      Sleep(300);  // let it paint
      std::printf("dialog \"%s\"\n", dialogCaption.c_str());
      for (const TFound& child : ChildWindows(dialog.Window))
        std::printf("  %s \"%s\"\n", child.ClassName.c_str(), child.Caption.c_str());
      return 0;
    }
    Sleep(20);
  } while (GetTickCount() - start < timeout);
  std::printf("no dialog \"%s\"\n", dialogCaption.c_str());
  return 1;
}

}  // namespace

// The arguments as Windows gives them (wide), in UTF-8 as every text here.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  if ((args.size() == 6 || (args.size() == 7 && args[6] == "dblclick-icon")) && args[0] == "run")
    return Run(args[1], args[2], args[3], args[4], std::strtoul(args[5].c_str(), nullptr, 10),
               args.size() == 7);
  if (args.size() == 4 && args[0] == "script") return RunScript(args[1], args[2], args[3]);
  if (args.size() == 4 && args[0] == "click")
    return Click(args[1], args[2], std::strtoul(args[3].c_str(), nullptr, 10));
  if (args.size() == 3 && args[0] == "start")
    return StartCommandLine(args[1], std::strtoul(args[2].c_str(), nullptr, 10));
  if (args.size() == 3 && args[0] == "wait")
    return Wait(args[1], std::strtoul(args[2].c_str(), nullptr, 10));
  std::fprintf(stderr,
               "usage: zut_e2e_driver run <exe> <caption> <ready-file> <go-file> <timeout-ms>"
               " [dblclick-icon]\n"
               "       zut_e2e_driver click <dialog-caption> <button-text> <timeout-ms>\n"
               "       zut_e2e_driver script <exe> <script-file> <log-file>\n"
               "       zut_e2e_driver start <command-line> <timeout-ms>\n"
               "       zut_e2e_driver wait <dialog-caption> <timeout-ms>\n");
  return 64;
}
