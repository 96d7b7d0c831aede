// A DLL as someone plants it beside a program under the name of a system DLL (built under each
// name the test plants). Loaded into a process, it leaves "<its own path>.<program name>.loaded"
// and ends that process with exit code 86, before the program could do anything.
#include <windows.h>
#include <wchar.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t dll[MAX_PATH] = L"", exe[MAX_PATH] = L"", marker[2 * MAX_PATH + 16];
  GetModuleFileNameW(self, dll, MAX_PATH);
  GetModuleFileNameW(NULL, exe, MAX_PATH);
  const wchar_t* name = wcsrchr(exe, L'\\');
  swprintf(marker, sizeof marker / sizeof *marker, L"%ls.%ls.loaded", dll, name ? name + 1 : exe);
  CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  TerminateProcess(GetCurrentProcess(), 86);
  return FALSE;
}

// The functions a program imports from the common controls, so that an import finds them.
__declspec(dllexport) void InitCommonControls(void) {}
__declspec(dllexport) BOOL InitCommonControlsEx(const void* init) { return init != NULL; }
__declspec(dllexport) BOOL SetWindowSubclass(void) { return FALSE; }
__declspec(dllexport) BOOL RemoveWindowSubclass(void) { return FALSE; }
__declspec(dllexport) LRESULT DefSubclassProc(void) { return 0; }
