// A program that imports the common controls, as a program linked by default does: with Windows'
// search order it gets the COMCTL32.dll that lies beside it (the control run of
// dll_search_e2e.sh, which shows that the planted DLL and the emulated order work).
#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance, (void)previous, (void)commandLine, (void)show;
  InitCommonControls();
  return 0;
}
