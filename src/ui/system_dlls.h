// Where the programs take their DLLs from: the system folder, and nowhere else. A program started
// from a Downloads folder finds beside it whatever a web page left there; a DLL that Windows
// looked up by name in the program's folder (or in the current one) would run inside it, with the
// rights of whoever started it, an administrator's included. docs/security.md says what each
// program imports and why.
#pragma once

#include <windows.h>

namespace zut::ui {

// Limits every later load by name, those that Windows' own DLLs make for the program included, to
// the system folder. Called first thing in WinMain, before anything could load a DLL.
void LoadDllsFromSystemOnly();

// A DLL of Windows by its file name, from the system folder (or from the side-by-side assembly
// that the program's manifest names for it); nullptr when it cannot be loaded.
HMODULE LoadSystemDll(const wchar_t* name);

// The address of a function of a loaded DLL as the function pointer F; nullptr when missing.
template <typename F>
F DllFunction(HMODULE dll, const char* name) {
  if (!dll) return nullptr;
  // Through a function pointer without arguments: the cast the compiler accepts without warning.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

}  // namespace zut::ui
