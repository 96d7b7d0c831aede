// Scripted runs of the end-to-end driver: starts a program and carries out one step after another
// as a user would, logging every window the program shows (class, caption and the texts of its
// static controls) so that the calling test can check what appeared.
//
// Script lines (blank lines and lines starting with # are skipped; fields separated by tabs):
//   window <caption>              wait for a visible top-level window with that caption
//   box <text>                    wait for a window with a static text that begins with text; it
//                                 becomes the current box
//   select <caption>              wait for a window with that caption; it becomes the current box
//   press <button>                click a button of the current box (its text without '&') and
//                                 wait until the box is gone
//   click <caption> <x> <y>       a left click at a client point of a window
//   progress <caption>            wait until every progress bar of that window is part-way
//   push <caption> <button>       click a button of a window and go on at once
//   enabled <caption> <button> <0|1>  wait until the button is enabled (1) or disabled (0)
//   expect <caption> <text>       wait for a visible child whose text is text ("\n": a line break)
//   settext <caption> <class> <n> <text>  set the text of the n-th visible child of a class
//   clickitem <caption> <n> <item>  click the check box of an item of the n-th visible list box
//   checked <caption> <n> <item> <0|1>  wait until that item's check (its item data) is as given
//   keys <key>...                 keys to the foreground window: a, tab, space, enter, esc,
//                                 with shift+ or alt+ before them
//   gone <caption>                wait until no window has that caption
//   hidden                        wait until the current box is hidden, looking at nothing else
//                                 (no logging: a timed wait that leaves the program its server)
//   hold <ready-file> <go-file>   hold the program still, create ready-file, wait for go-file
//   copy <from> <to> / delete <path> / touch <path> / sleep <ms>
//   time <label>                  log "time <label> <ms since the start>"
//   poll <ms>                     check every ms milliseconds in the waits that follow (20 until
//                                 set): finer timing, at some cost to the program
//   exit <code>                   wait for the program's end and check its exit code
//   kill                          end the program at once, as a power cut would (nothing of its
//                                 own runs), and wait until it has ended
#include "e2e_script_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e_windows_win32.h"

namespace {

constexpr DWORD kStepTimeout = 120000;

using TFields = std::vector<std::string>;

// A control's text as the control itself holds it (GetWindowText on another process's edit box
// sees only its initial caption).
std::string ControlText(HWND h) {
  wchar_t buf[4096] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                      &got);
  return Utf8(buf);
}

std::string WithoutAmpersands(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

BOOL CALLBACK AddWindow(HWND h, LPARAM l) {
  reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> list;
  EnumChildWindows(parent, AddWindow, reinterpret_cast<LPARAM>(&list));
  return list;
}

class TScriptRun {
 public:
  TScriptRun(FILE* log) : Log(log) {}
  ~TScriptRun() {
    if (Process.hProcess) {
      if (WaitForSingleObject(Process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(Process.hProcess, 3);
      CloseHandle(Process.hThread);
      CloseHandle(Process.hProcess);
    }
  }

  bool Start(const std::string& exe) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring commandLine = Wide("\"" + exe + "\"");
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &Process)) {
      Note("cannot start " + exe);
      return false;
    }
    Started = GetTickCount();
    return true;
  }

  // Looks the step up in the command table; a step with an unknown name or the wrong number of
  // fields fails.
  bool Step(const TFields& f);

  void Note(const std::string& line) {
    std::fprintf(Log, "%s\n", line.c_str());
    std::fflush(Log);
  }

 private:
  // One script command: its name, how many fields its line has (the name included) and the
  // member that carries it out.
  struct TCommand {
    const char* Name;
    size_t MinFields, MaxFields;
    bool (TScriptRun::*Run)(const TFields&);
  };
  static const TCommand kCommands[];

  bool WaitWindow(const TFields& f) {
    return WaitFor([&] { return FindWindowByCaption(f[1]); });
  }

  bool WaitBox(const TFields& f) {
    return WaitFor([&] {
      Box = FindBox(f[1]);
      return Box != nullptr;
    });
  }

  bool SelectBox(const TFields& f) {
    return WaitFor([&] {
      Box = FindWindowByCaption(f[1]);
      return Box != nullptr;
    });
  }

  bool PressButton(const TFields& f) { return Press(f[1]); }

  bool ClickAt(const TFields& f) {
    HWND w = nullptr;
    if (!WaitFor([&] { return (w = FindWindowByCaption(f[1])) != nullptr; })) return false;
    const LPARAM at = MAKELPARAM(std::atoi(f[2].c_str()), std::atoi(f[3].c_str()));
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(w, WM_LBUTTONUP, 0, at);
    Note("clicked " + f[1]);
    return true;
  }

  bool WaitProgress(const TFields& f) {
    return WaitFor([&] { return PartWay(f[1]); });
  }

  bool PushButton(const TFields& f) {
    HWND b = nullptr;
    if (!WaitFor([&] { return (b = FindChild(f[1], "Button", f[2])) != nullptr; })) return false;
    PostMessageA(GetParent(b), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED),
                 reinterpret_cast<LPARAM>(b));
    Note("pushed " + f[2]);
    return true;
  }

  bool WaitEnabled(const TFields& f) {
    const bool want = f[3] == "1";
    return WaitFor([&] {
      HWND b = FindChild(f[1], "Button", f[2]);
      return b && (IsWindowEnabled(b) != FALSE) == want;
    });
  }

  bool ExpectText(const TFields& f) {
    std::string text;
    for (size_t i = 0; i < f[2].size(); ++i) {
      if (f[2].compare(i, 2, "\\n") == 0) {
        text += "\r\n";
        ++i;
      } else {
        text += f[2][i];
      }
    }
    if (WaitFor([&] { return FindChild(f[1], "", text) != nullptr; })) return true;
    if (HWND w = FindWindowByCaption(f[1]))
      for (HWND c : Children(w))
        if (IsWindowVisible(c)) Note("  visible: \"" + ControlText(c) + "\"");
    return false;
  }

  bool SetText(const TFields& f) {
    HWND c = nullptr;
    if (!WaitFor([&] { return (c = NthChild(f[1], f[2], std::atoi(f[3].c_str()))) != nullptr; }))
      return false;
    SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(f[4]).c_str()));
    return true;
  }

  bool ClickItem(const TFields& f) {
    HWND list = nullptr;
    if (!WaitFor([&] { return (list = NthChild(f[1], "ListBox", std::atoi(f[2].c_str()))); }))
      return false;
    const int item = std::atoi(f[3].c_str());
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    const LPARAM at = MAKELPARAM(6, (item - top) * height + height / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    return true;
  }

  bool WaitChecked(const TFields& f) {
    const LRESULT want = std::atoi(f[4].c_str());
    return WaitFor([&] {
      HWND list = NthChild(f[1], "ListBox", std::atoi(f[2].c_str()));
      return list && SendMessageA(list, LB_GETITEMDATA, std::atoi(f[3].c_str()), 0) == want;
    });
  }

  bool SendKeys(const TFields& f) {
    for (size_t i = 1; i < f.size(); ++i)
      if (!Keys(f[i])) return false;
    return true;
  }

  bool WaitGone(const TFields& f) {
    return WaitFor([&] { return !FindWindowByCaption(f[1]); });
  }

  bool WaitHidden(const TFields&) {
    if (!Box) return false;
    const DWORD start = GetTickCount();
    while (IsWindowVisible(Box)) {
      if (GetTickCount() - start > kStepTimeout) return false;
      Sleep(PollInterval);
    }
    Box = nullptr;
    return true;
  }

  bool Hold(const TFields& f) {
    // A sent message is answered from the program's loop, after what it was doing is painted.
    for (HWND h : OwnWindows()) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    }
    Sleep(200);
    SuspendThread(Process.hThread);
    Touch(f[1]);
    const DWORD start = GetTickCount();
    while (GetFileAttributesW(Wide(f[2]).c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - start < kStepTimeout)
      Sleep(20);
    ResumeThread(Process.hThread);
    return true;
  }

  bool CopyPath(const TFields& f) {
    return CopyFileW(Wide(f[1]).c_str(), Wide(f[2]).c_str(), FALSE) != 0;
  }
  bool DeletePath(const TFields& f) { return DeleteFileW(Wide(f[1]).c_str()) != 0; }
  bool TouchFile(const TFields& f) { return Touch(f[1]); }

  bool LogTime(const TFields& f) {
    Note("time " + f[1] + " " + std::to_string(GetTickCount() - Started));
    return true;
  }

  bool SetPoll(const TFields& f) {
    PollInterval = std::max<DWORD>(1, std::strtoul(f[1].c_str(), nullptr, 10));
    return true;
  }

  bool SleepLogging(const TFields& f) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < std::strtoul(f[1].c_str(), nullptr, 10)) {
      Poll();
      Sleep(10);
    }
    return true;
  }

  bool Kill(const TFields&) {
    if (!TerminateProcess(Process.hProcess, 9)) return false;
    Note("killed");
    return WaitForSingleObject(Process.hProcess, kStepTimeout) == WAIT_OBJECT_0;
  }

  bool WaitExit(const TFields& f) {
    if (!WaitFor([&] { return WaitForSingleObject(Process.hProcess, 0) == WAIT_OBJECT_0; }))
      return false;
    DWORD code = 259;
    GetExitCodeProcess(Process.hProcess, &code);
    Note("exit code " + std::to_string(code));
    return code == std::strtoul(f[1].c_str(), nullptr, 10);
  }

  template <typename TCondition>
  bool WaitFor(TCondition condition) {
    const DWORD start = GetTickCount();
    for (;;) {
      Poll();
      if (condition()) return true;
      if (GetTickCount() - start > kStepTimeout) return false;
      Sleep(PollInterval);
    }
  }

  std::vector<HWND> OwnWindows() {
    std::vector<HWND> all, own;
    EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == Process.dwProcessId && IsWindowVisible(h)) own.push_back(h);
    }
    return own;
  }

  // Logs each window the first time it is seen with a given caption and texts.
  void Poll() {
    for (HWND h : OwnWindows()) {
      std::string texts;
      for (HWND c : Children(h))
        if (ClassOf(c) == "Static" || ClassOf(c) == "STATIC")
          texts += " text=\"" + TextOf(c) + "\"";
      std::ostringstream key;
      key << h << ClassOf(h) << TextOf(h) << texts;
      if (!Seen.insert(key.str()).second) continue;
      Note("window class=\"" + ClassOf(h) + "\" caption=\"" + TextOf(h) + "\"" + texts);
    }
  }

  HWND FindWindowByCaption(const std::string& caption) {
    for (HWND h : OwnWindows())
      if (TextOf(h) == caption) return h;
    return nullptr;
  }

  HWND FindBox(const std::string& text) {
    for (HWND h : OwnWindows())
      for (HWND c : Children(h))
        if (ClassOf(c) != "Button" && TextOf(c).compare(0, text.size(), text) == 0) return h;
    return nullptr;
  }

  // The button of the current box with that text (without '&'), once the box has made it.
  bool Press(const std::string& button) {
    if (!Box) return false;
    HWND found = nullptr;
    const bool exists = WaitFor([&] {
      for (HWND c : Children(Box))
        if (ClassOf(c) == "Button" && WithoutAmpersands(TextOf(c)) == button) found = c;
      return found != nullptr || !IsWindow(Box);
    });
    if (!exists || !found) {
      Note("no button " + button);
      return false;
    }
    PostMessageA(Box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(found), BN_CLICKED),
                 reinterpret_cast<LPARAM>(found));
    Note("pressed " + button);
    HWND pressed = Box;
    Box = nullptr;
    return WaitFor([&] { return !IsWindow(pressed) || !IsWindowVisible(pressed); });
  }

  // A visible child of a window with that caption: of a class (any when empty) and with that text
  // (ampersands of accelerators left out).
  HWND FindChild(const std::string& caption, const std::string& className,
                 const std::string& text) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return nullptr;
    for (HWND c : Children(w))
      if (IsWindowVisible(c) && (className.empty() || ClassOf(c) == className) &&
          WithoutAmpersands(ControlText(c)) == text)
        return c;
    return nullptr;
  }

  HWND NthChild(const std::string& caption, const std::string& className, int n) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return nullptr;
    for (HWND c : Children(w))
      if (IsWindowVisible(c) && ClassOf(c) == className && n-- == 0) return c;
    return nullptr;
  }

  // One key with its modifiers, pressed and released, then a moment for the program to act.
  bool Keys(const std::string& spec) {
    std::vector<WORD> mods;
    std::string key = spec;
    for (;;) {
      if (key.rfind("shift+", 0) == 0) {
        mods.push_back(VK_SHIFT);
        key = key.substr(6);
      } else if (key.rfind("alt+", 0) == 0) {
        mods.push_back(VK_MENU);
        key = key.substr(4);
      } else {
        break;
      }
    }
    WORD vk = 0;
    if (key == "tab")
      vk = VK_TAB;
    else if (key == "space")
      vk = VK_SPACE;
    else if (key == "enter")
      vk = VK_RETURN;
    else if (key == "esc")
      vk = VK_ESCAPE;
    else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
      vk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])));
    if (!vk) {
      Note("unknown key " + spec);
      return false;
    }
    std::vector<INPUT> inputs;
    auto add = [&](WORD k, bool up) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = k;
      in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(in);
    };
    for (WORD m : mods) add(m, false);
    add(vk, false);
    add(vk, true);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m) add(*m, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Note("keys " + spec);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) {
      Poll();
      Sleep(10);
    }
    return true;
  }

  bool PartWay(const std::string& caption) {
    HWND w = FindWindowByCaption(caption);
    if (!w) return false;
    int bars = 0;
    for (HWND c : Children(w)) {
      if (ClassOf(c) != PROGRESS_CLASSA) continue;
      ++bars;
      const LRESULT pos = SendMessageA(c, PBM_GETPOS, 0, 0);
      const LRESULT low = SendMessageA(c, PBM_GETRANGE, TRUE, 0);
      const LRESULT high = SendMessageA(c, PBM_GETRANGE, FALSE, 0);
      if (pos <= low || pos >= high) return false;
    }
    return bars > 0;
  }

  bool Touch(const std::string& path) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }

  FILE* Log;
  PROCESS_INFORMATION Process{};
  HWND Box = nullptr;
  DWORD Started = 0;
  DWORD PollInterval = 20;
  std::set<std::string> Seen;
};

// clang-format off
const TScriptRun::TCommand TScriptRun::kCommands[] = {
    {"window", 2, 2, &TScriptRun::WaitWindow},
    {"box", 2, 2, &TScriptRun::WaitBox},
    {"select", 2, 2, &TScriptRun::SelectBox},
    {"press", 2, 2, &TScriptRun::PressButton},
    {"click", 4, 4, &TScriptRun::ClickAt},
    {"progress", 2, 2, &TScriptRun::WaitProgress},
    {"push", 3, 3, &TScriptRun::PushButton},
    {"enabled", 4, 4, &TScriptRun::WaitEnabled},
    {"expect", 3, 3, &TScriptRun::ExpectText},
    {"settext", 5, 5, &TScriptRun::SetText},
    {"clickitem", 4, 4, &TScriptRun::ClickItem},
    {"checked", 5, 5, &TScriptRun::WaitChecked},
    {"keys", 2, SIZE_MAX, &TScriptRun::SendKeys},
    {"gone", 2, 2, &TScriptRun::WaitGone},
    {"hidden", 1, 1, &TScriptRun::WaitHidden},
    {"hold", 3, 3, &TScriptRun::Hold},
    {"copy", 3, 3, &TScriptRun::CopyPath},
    {"delete", 2, 2, &TScriptRun::DeletePath},
    {"touch", 2, 2, &TScriptRun::TouchFile},
    {"time", 2, 2, &TScriptRun::LogTime},
    {"poll", 2, 2, &TScriptRun::SetPoll},
    {"sleep", 2, 2, &TScriptRun::SleepLogging},
    {"exit", 2, 2, &TScriptRun::WaitExit},
    {"kill", 1, 1, &TScriptRun::Kill},
};
// clang-format on

bool TScriptRun::Step(const TFields& f) {
  for (const TCommand& command : kCommands)
    if (f[0] == command.Name) {
      if (f.size() >= command.MinFields && f.size() <= command.MaxFields)
        return (this->*command.Run)(f);
      break;
    }
  Note("unknown step " + f[0]);
  return false;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t'))
    if (!field.empty()) fields.push_back(field);
  return fields;
}

}  // namespace

int RunScript(const std::string& exe, const std::string& scriptFile, const std::string& logFile) {
  FILE* log = std::fopen(logFile.c_str(), "w");
  if (!log) return 2;
  std::ifstream script(scriptFile);
  if (!script) {
    std::fprintf(log, "cannot read %s\n", scriptFile.c_str());
    std::fclose(log);
    return 2;
  }
  int result = 0;
  {
    TScriptRun run(log);
    if (!run.Start(exe)) result = 2;
    std::string line;
    int number = 0;
    while (result == 0 && std::getline(script, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields = SplitTabs(line);
      if (fields.empty() || fields[0][0] == '#') continue;
      run.Note("step " + std::to_string(number) + ": " + line);
      if (!run.Step(fields)) {
        run.Note("FAIL at step " + std::to_string(number));
        result = 1;
      }
    }
    if (result == 0) run.Note("script done");
  }
  std::fclose(log);
  return result;
}
