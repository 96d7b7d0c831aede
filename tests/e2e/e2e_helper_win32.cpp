// A helper of the end-to-end runs, one small program with three uses:
//   (no arguments)                 the program an installation launches: it leaves launched.txt in
//                                  its working folder, holding its own path
//   lnk <link file> <out file>     writes the link's target, working folder and icon (one per
//                                  line), read through IShellLinkA
//   hold <file> <ready file> <ms>  keeps the file open without sharing, as a running program
//                                  holds its files, creates the ready file, and waits
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return out ? 0 : 1;
}

int Marker() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return WriteText("launched.txt", self);
}

int ReadLink(const char* link, const char* out) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  IShellLinkA* shell = nullptr;
  IPersistFile* file = nullptr;
  int rc = 3;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&shell))) &&
      SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH);
    char path[MAX_PATH] = {}, dir[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int index = 0;
    if (SUCCEEDED(file->Load(wide, STGM_READ))) {
      shell->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
      shell->GetWorkingDirectory(dir, MAX_PATH);
      shell->GetIconLocation(icon, MAX_PATH, &index);
      rc = WriteText(out, std::string(path) + "\n" + dir + "\n" + icon + "\n");
    }
  }
  if (file) file->Release();
  if (shell) shell->Release();
  CoUninitialize();
  return rc;
}

int Hold(const char* path, const char* ready, int ms) {
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 4;
  WriteText(ready, "held");
  Sleep(static_cast<DWORD>(ms));
  CloseHandle(h);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc >= 4 && std::string(__argv[1]) == "lnk") return ReadLink(__argv[2], __argv[3]);
  if (__argc >= 5 && std::string(__argv[1]) == "hold")
    return Hold(__argv[2], __argv[3], std::atoi(__argv[4]));
  return Marker();
}
