// The functions of the common controls (comctl32.dll) that the widget layer uses. comctl32 is not
// one of Windows' known DLLs, so the programs do not import it: a COMCTL32.dll lying beside them
// would be loaded before their first instruction. It is loaded on first use from the system
// folder, where the manifest's Common-Controls 6 dependency takes it from the side-by-side store.
#pragma once

#include <windows.h>
// (separate block: needs <windows.h> first)
#include <commctrl.h>

namespace zut::ui {

struct TCommonControls {
  BOOL(WINAPI* InitCommonControlsEx)(const INITCOMMONCONTROLSEX*) = nullptr;
  BOOL(WINAPI* SetWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
  BOOL(WINAPI* RemoveWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
  LRESULT(WINAPI* DefSubclassProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

// Loaded on the first call; throws EWindowError when the DLL or one of its functions is missing.
const TCommonControls& CommonControls();

}  // namespace zut::ui
