// A helper of the end-to-end runs, one small program with these uses (texts in and out in UTF-8;
// the arguments as Windows gives them, wide):
//   (no arguments)                 the program an installation launches: it leaves launched.txt in
//                                  its working folder, holding its own path
//   lnk <link file> <out file>     writes the link's target, working folder and icon (one per
//                                  line), read through IShellLinkW (the target through the link's
//                                  item list, as the shell finds it)
//   ini <file> <section> <key> <out file>
//                                  writes the entry's value as GetPrivateProfileStringW reads it
//   reg <HKLM key> <name> <out file>
//                                  writes the string value as RegGetValueW reads it
//   hold <file> <ready file> <ms>  keeps the file open without sharing, as a running program
//                                  holds its files, creates the ready file, and waits
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string r(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, r.data(), n, nullptr, nullptr);
  r.resize(r.size() - 1);
  return r;
}

int WriteText(const wchar_t* path, const std::string& text) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  const BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
  return ok && put == text.size() ? 0 : 1;
}

int Marker() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return WriteText(L"launched.txt", Utf8(self));
}

int ReadLink(const wchar_t* link, const wchar_t* out) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  IShellLinkW* shell = nullptr;
  IPersistFile* file = nullptr;
  int rc = 3;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shell))) &&
      SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = {}, dir[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int index = 0;
    if (SUCCEEDED(file->Load(link, STGM_READ))) {
      shell->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
      LPITEMIDLIST items = nullptr;
      if (SUCCEEDED(shell->GetIDList(&items)) && items) {
        SHGetPathFromIDListW(items, path);
        CoTaskMemFree(items);
      }
      shell->GetWorkingDirectory(dir, MAX_PATH);
      shell->GetIconLocation(icon, MAX_PATH, &index);
      rc = WriteText(out, Utf8(path) + "\n" + Utf8(dir) + "\n" + Utf8(icon) + "\n");
    }
  }
  if (file) file->Release();
  if (shell) shell->Release();
  CoUninitialize();
  return rc;
}

int ReadIni(const wchar_t* ini, const wchar_t* section, const wchar_t* key, const wchar_t* out) {
  wchar_t value[2048] = {};
  GetPrivateProfileStringW(section, key, L"<absent>", value, 2048, ini);
  return WriteText(out, Utf8(value));
}

int ReadRegistry(const wchar_t* key, const wchar_t* name, const wchar_t* out) {
  wchar_t value[2048] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return WriteText(out, "<absent>");
  return WriteText(out, Utf8(value));
}

int Hold(const wchar_t* path, const wchar_t* ready, int ms) {
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 4;
  WriteText(ready, "held");
  Sleep(static_cast<DWORD>(ms));
  CloseHandle(h);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const int argc = __argc;
  wchar_t** const argv = __wargv;
  const std::wstring mode = argc >= 2 ? argv[1] : L"";
  if (argc >= 4 && mode == L"lnk") return ReadLink(argv[2], argv[3]);
  if (argc >= 6 && mode == L"ini") return ReadIni(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 5 && mode == L"reg") return ReadRegistry(argv[2], argv[3], argv[4]);
  if (argc >= 5 && mode == L"hold") return Hold(argv[2], argv[3], _wtoi(argv[4]));
  return Marker();
}
