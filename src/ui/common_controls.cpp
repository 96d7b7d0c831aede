/*
 * Resolves four comctl32 entry points by name into one table that callers share.
 */
#include "ui/common_controls.h"

#include "ui/system_dlls.h"
#include "ui/window.h"

namespace zut::ui {

namespace {

TCommonControls Load() {
  const HMODULE dll = LoadSystemDll(L"comctl32.dll");
  TCommonControls c;
  c.InitCommonControlsEx =
      DllFunction<decltype(c.InitCommonControlsEx)>(dll, "InitCommonControlsEx");
  c.SetWindowSubclass = DllFunction<decltype(c.SetWindowSubclass)>(dll, "SetWindowSubclass");
  c.RemoveWindowSubclass =
      DllFunction<decltype(c.RemoveWindowSubclass)>(dll, "RemoveWindowSubclass");
  c.DefSubclassProc = DllFunction<decltype(c.DefSubclassProc)>(dll, "DefSubclassProc");
  // All four or none: code that has the table can call through each pointer without a null test.
  if (!c.InitCommonControlsEx || !c.SetWindowSubclass || !c.RemoveWindowSubclass ||
      !c.DefSubclassProc)
    throw EWindowError("The common controls of Windows (comctl32.dll) could not be loaded");
  return c;
}

}  // namespace

const TCommonControls& CommonControls() {
  // If Load throws, the static stays uninitialised and the next call tries again.
  static const TCommonControls controls = Load();
  return controls;
}

}  // namespace zut::ui
