#include "ui/system_dlls.h"

#include <cwchar>

namespace zut::ui {

namespace {

// Set once SetDefaultDllDirectories has taken: the LOAD_LIBRARY_SEARCH_* flags work from then on.
bool SearchFlagsWork = false;

}  // namespace

void LoadDllsFromSystemOnly() {
  // Windows 8 and later, and Windows 7 with its 2011 loader update (KB2533623), have it; looked up
  // so that the programs still start on a Windows 7 without the update.
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  const auto setDefault = DllFunction<TSetDefaultDllDirectories>(
      GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    SearchFlagsWork = true;
    return;
  }
  // Without it, the current folder at least leaves the search; the program's own folder stays in
  // it for what Windows' own DLLs load by name (such a Windows has no way to take it out), and
  // LoadSystemDll names the system folder in full.
  SetDllDirectoryW(L"");
}

HMODULE LoadSystemDll(const wchar_t* name) {
  if (SearchFlagsWork) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t path[MAX_PATH + 1];
  const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
  const size_t length = wcslen(name);
  if (folder == 0 || folder + 1 + length > MAX_PATH) return nullptr;
  path[folder] = L'\\';
  wmemcpy(path + folder + 1, name, length + 1);
  return LoadLibraryW(path);
}

}  // namespace zut::ui
