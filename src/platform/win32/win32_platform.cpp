/*
 * Implements the platform interface on the wide-character Windows API, turning UTF-8 arguments
 * into UTF-16 on the way in and results back on the way out. Failures are reported through return
 * values. Calls that open, change or list files send their path through FilePath, which deals with
 * long names, while the profile and shell calls pass names on without it. Handles, registry keys
 * and COM pointers sit in owners that release them on early returns. Texts of unknown length are
 * fetched by asking again with a larger buffer, and shell links need the COM start made by the
 * constructor.
 */
#include "platform/win32/win32_platform.h"

#include <algorithm>

#include "common/text.h"
#include "platform/win32/win32_api.h"
#include "ui/message_dialog.h"
#include "ui/utf16.h"

namespace zut {

namespace {

using ui::Utf16;
using ui::Utf8;

// Texts the API fills in: ask with a buffer and grow it while the answer does not fit.
template <typename F>
std::string GrowingText(F fill, DWORD first = MAX_PATH) {
  // fill must return the length without the closing zero when the text fits, the size needed when
  // it does not, and 0 on failure. For a folder path of 300 characters the first buffer of 260 is
  // too small, 301 comes back, and the second round with 302 places succeeds.
  std::wstring buf(first, L'\0');
  // The text can grow between two calls, so one retry may not do; the bound keeps the loop from
  // running on for ever.
  for (int round = 0; round < 16; ++round) {
    DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return Utf8(std::wstring_view(buf.data(), n));
    buf.assign(n + 1, L'\0');
  }
  return std::string();
}

// A path for the file calls. One that reaches the classic limit (less 12, the room a folder keeps
// for a short name) goes in the "\\?\" form, which lifts the limit where the file system allows
// it; such a path is taken literally, so it is made full first.
std::wstring FilePath(const std::string& path) {
  std::wstring w = Utf16(path);
  // Below 248 characters (260 less 12), or with the prefix already there, the path goes through
  // unchanged.
  if (w.size() < MAX_PATH - 12 || w.compare(0, 4, L"\\\\?\\") == 0) return w;
  std::wstring full(w.size() + MAX_PATH, L'\0');
  const DWORD n = ::GetFullPathNameW(w.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                     nullptr);
  // If the full path cannot be had, the call gets the path as given and reports its own error.
  if (n == 0 || n >= full.size()) return w;
  full.resize(n);
  // A network path needs a form of its own: one backslash is dropped, so "\\server\share\f"
  // becomes "\\?\UNC\server\share\f".
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC" + full.substr(1);
  return L"\\\\?\\" + full;
}

// An optional text argument: null when empty.
const wchar_t* OrNull(const std::wstring& w) { return w.empty() ? nullptr : w.c_str(); }

// Owns the handle it is given and closes it when destroyed. Counts and errors are turned into the
// return values that TStream promises.
class TWin32FileStream : public TFileStream {
 public:
  explicit TWin32FileStream(HANDLE h) : File(h) {}

  int32_t Read(void* buffer, int32_t count) override {
    // A negative count would turn into a huge unsigned one in the call below.
    if (count < 0) return -1;
    DWORD got = 0;
    if (!::ReadFile(File.Get(), buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
    // Reading at the end of the file succeeds with 0 bytes, so 0 means the end and -1 a failure.
    return static_cast<int32_t>(got);
  }

  int32_t Write(const void* buffer, int32_t count) override {
    if (count < 0) return -1;
    DWORD put = 0;
    // A full disk fails the call; what reached the disk still counts as a short write.
    if (!::WriteFile(File.Get(), buffer, static_cast<DWORD>(count), &put, nullptr))
      return put ? static_cast<int32_t>(put) : (::GetLastError() == ERROR_DISK_FULL ? 0 : -1);
    return static_cast<int32_t>(put);
  }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    LARGE_INTEGER to, at;
    to.QuadPart = offset;
    DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                   : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                      : FILE_END;
    // The new position comes back through a 64-bit value, so files beyond 4 GiB work.
    if (!::SetFilePointerEx(File.Get(), to, &at, method)) return -1;
    return at.QuadPart;
  }

  // Asks the system directly, so the position does not move, unlike in the base class, which seeks
  // to the end and back.
  int64_t Size() override {
    LARGE_INTEGER size;
    return ::GetFileSizeEx(File.Get(), &size) ? size.QuadPart : -1;
  }

  bool SetDosDateTime(int32_t dosDateTime) override {
    FILETIME local, utc;
    // The date is in the high word and the time in the low one: 0x12345678 splits into date 0x1234
    // and time 0x5678. The unsigned copy keeps the shift free of sign bits.
    auto v = static_cast<uint32_t>(dosDateTime);
    // The packed time is local while the file system takes UTC, hence the step between. A failing
    // step ends the chain, and the two null arguments leave the creation and access times alone.
    return ::DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v), &local) &&
           ::LocalFileTimeToFileTime(&local, &utc) &&
           ::SetFileTime(File.Get(), nullptr, nullptr, &utc);
  }

  bool SetWrittenNow() override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return ::SetFileTime(File.Get(), nullptr, nullptr, &now) != 0;
  }

  bool GetDosDateTime(int32_t& dosDateTime) override {
    FILETIME utc, local;
    WORD date = 0, time = 0;
    // The same steps as in SetDosDateTime, backwards. The packed form counts in steps of two
    // seconds, so a time read here can differ slightly from the one stored. On failure dosDateTime
    // is not touched.
    if (!::GetFileTime(File.Get(), nullptr, nullptr, &utc) ||
        !::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToDosDateTime(&local, &date, &time))
      return false;
    // Widened to unsigned before the shift, so that a date with its top bit set does not overflow
    // a signed number.
    dosDateTime = static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
    return true;
  }

 private:
  THandle File;
};

// The zero-separated list the profile API returns for key and section names, read with a buffer
// grown from 8192 bytes until the whole list fits (a cut list ends two short of the buffer).
template <typename F>
std::vector<std::string> ProfileNameList(F fill) {
  std::vector<std::string> r;
  std::wstring buf(8192, L'\0');
  for (;;) {
    DWORD n = fill(buf.data(), static_cast<DWORD>(buf.size()));
    // A cut list in a buffer of 8192 returns 8190, and 8190 + 2 is not below 8192, so the buffer
    // doubles. At 2^26 characters growing stops and whatever was returned is used.
    if (n + 2 < buf.size() || buf.size() >= (size_t{1} << 26)) {
      buf.resize(n);
      break;
    }
    buf.assign(buf.size() * 2, L'\0');
  }
  size_t start = 0;
  while (start < buf.size()) {
    // Each name runs to the next zero. The end of the buffer also closes a name, so the last one
    // needs no zero behind it.
    size_t end = start;
    while (end < buf.size() && buf[end]) ++end;
    std::string name = Utf8(std::wstring_view(buf.data() + start, end - start));
    // Duplicates are dropped regardless of case and the first spelling is kept, as TProfileText
    // does in its own lists.
    if (!name.empty() &&
        std::none_of(r.begin(), r.end(), [&](const std::string& x) { return SameText(x, name); }))
      r.push_back(std::move(name));
    start = end + 1;
  }
  return r;
}

}  // namespace

// COM serves the shell links; the GUI thread joins it for the life of the program.
TWin32Platform::TWin32Platform() : ComResult(::CoInitialize(nullptr)) {}

TWin32Platform::~TWin32Platform() {
  // Each successful CoInitialize needs one matching call, also when COM was already running on
  // this thread; after a failed one there is nothing to undo.
  if (SUCCEEDED(ComResult)) ::CoUninitialize();
}

// --- Folders and files ---

std::string TWin32Platform::ModulePath() {
  return GrowingText([](wchar_t* b, DWORD n) {
    // A name cut to the buffer fills it, and is asked again with a larger one.
    const DWORD got = ::GetModuleFileNameW(nullptr, b, n);
    // This call returns the buffer size when the name is cut, not the size needed as the other
    // calls do. Doubling it gives GrowingText a value it takes as too small: 260 becomes 520.
    return got >= n ? 2 * n : got;
  });
}

std::string TWin32Platform::CommandLine() { return Utf8(::GetCommandLineW()); }

std::string TWin32Platform::GetCurrentDir() {
  return GrowingText([](wchar_t* b, DWORD n) { return ::GetCurrentDirectoryW(n, b); });
}

bool TWin32Platform::SetCurrentDir(const std::string& path) {
  return ::SetCurrentDirectoryW(Utf16(path).c_str()) != 0;
}

std::string TWin32Platform::GetWindowsDir() {
  return GrowingText([](wchar_t* b, DWORD n) { return ::GetWindowsDirectoryW(b, n); });
}

std::string TWin32Platform::ExpandFileName(const std::string& path) {
  // An empty path stays empty, and one that the system cannot expand is returned as given.
  if (path.empty()) return path;
  const std::wstring w = Utf16(path);
  std::string r = GrowingText(
      [&](wchar_t* b, DWORD n) { return ::GetFullPathNameW(w.c_str(), n, b, nullptr); });
  return r.empty() ? path : r;
}

std::string TWin32Platform::AnsiToUtf8(const std::string& ansi) {
  const int n = static_cast<int>(ansi.size());
  std::wstring w(ansi.size(), L'\0');
  // The buffer has one UTF-16 unit for each byte, and the result is then shortened to the units
  // written. An empty text skips the call, which treats a length of 0 as an error.
  if (n) w.resize(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, w.data(), n)));
  return Utf8(w);
}

uint32_t TWin32Platform::GetFileAttributes(const std::string& path) {
  // A missing file gives INVALID_FILE_ATTRIBUTES, in which each bit is set. Callers must compare
  // with that value before they test single bits.
  return ::GetFileAttributesW(FilePath(path).c_str());
}

bool TWin32Platform::SetFileAttributes(const std::string& path, uint32_t attributes) {
  // Windows has a value of its own for a file without special attributes, so 0 is replaced by it.
  return ::SetFileAttributesW(FilePath(path).c_str(),
                              attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

int64_t TWin32Platform::GetFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  // Reads the directory entry without opening the file, so a file that another program holds open
  // can be measured too. Folders and missing files give -1.
  if (!::GetFileAttributesExW(FilePath(path).c_str(), GetFileExInfoStandard, &d) ||
      (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  // The high half counts units of 4 GiB: a high part of 1 and a low part of 5 make 4294967301
  // bytes.
  return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

bool TWin32Platform::CreateDir(const std::string& path) {
  // Makes one level: the parent must exist, and a folder that is already there gives false.
  return ::CreateDirectoryW(FilePath(path).c_str(), nullptr) != 0;
}

bool TWin32Platform::RemoveDir(const std::string& path) {
  // Windows removes only empty folders, so the content has to go first.
  return ::RemoveDirectoryW(FilePath(path).c_str()) != 0;
}

bool TWin32Platform::DeleteFile(const std::string& path) {
  return ::DeleteFileW(FilePath(path).c_str()) != 0;
}

bool TWin32Platform::RenameFile(const std::string& from, const std::string& to) {
  // The call fails when the new name is already taken, so an existing target must be deleted
  // beforehand.
  return ::MoveFileW(FilePath(from).c_str(), FilePath(to).c_str()) != 0;
}

std::vector<TFindData> TWin32Platform::FindFiles(const std::string& pattern) {
  std::vector<TFindData> r;
  WIN32_FIND_DATAW d;
  TFindHandle find(::FindFirstFileW(FilePath(pattern).c_str(), &d));
  // A pattern without matches and a folder that cannot be read both give an empty list.
  if (!find.Valid()) return r;
  do {
    TFindData f;
    // Names come without their folder. Subfolders are listed too, and "." and ".." with them when
    // the pattern matches, so callers that walk a tree must skip those two.
    f.Name = Utf8(d.cFileName);
    f.Attributes = d.dwFileAttributes;
    // The size fields mean nothing for a folder, so it is listed with 0.
    f.Size = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                 ? 0
                 : (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    r.push_back(std::move(f));
  } while (::FindNextFileW(find.Get(), &d));
  return r;
}

std::unique_ptr<TFileStream> TWin32Platform::OpenFile(const std::string& path, TFileAccess access,
                                                      TFileShare share,
                                                      TFileDisposition disposition) {
  DWORD acc = access == TFileAccess::faRead    ? GENERIC_READ
              : access == TFileAccess::faWrite ? GENERIC_WRITE
                                               : GENERIC_READ | GENERIC_WRITE;
  // Denying nothing still leaves out shared deletion: others may read and write the file while it
  // is open, but not delete or rename it.
  DWORD sh = share == TFileShare::fsExclusive   ? 0
             : share == TFileShare::fsDenyWrite ? FILE_SHARE_READ
                                                : FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD disp = disposition == TFileDisposition::fdCreateAlways ? CREATE_ALWAYS : OPEN_EXISTING;
  const std::wstring name = FilePath(path);
  // Windows refuses to write a read-only file; Wine running as the superuser would not, so ask.
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  // The first test is needed because the value for a missing file has the read-only bit set as
  // well; without it no new file could be created.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      ((acc & GENERIC_WRITE) || disp == CREATE_ALWAYS)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE h = ::CreateFileW(name.c_str(), acc, sh, nullptr, disp, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with this value and not with null, so a null test would let a
  // failed open through.
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<TWin32FileStream>(h);
}

std::string TWin32Platform::GetDriveLetters() {
  std::string r;
  // Bit 0 stands for drive A: a value with bits 0, 2 and 3 set gives "ACD".
  const DWORD bits = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (bits & (1u << i)) r += static_cast<char>('A' + i);
  return r;
}

int64_t TWin32Platform::DiskFree(int drive) {
  if (drive < 0 || drive > 26) return -1;
  // Drive 1 is A, so 3 gives "C:\". For drive 0 this text is not used; null asks for the current
  // drive instead.
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\\', 0};
  ULARGE_INTEGER avail;
  if (!::GetDiskFreeSpaceExW(drive == 0 ? nullptr : root, &avail, nullptr, nullptr)) return -1;
  // This is the space open to the calling user, which a quota can make smaller than what is free
  // on the disk.
  return static_cast<int64_t>(avail.QuadPart);
}

int64_t TWin32Platform::FolderFree(const std::string& folder) {
  ULARGE_INTEGER avail;
  // Windows wants a closing backslash on a network folder here, so one is added where it is
  // missing.
  const std::string dir = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  // An empty folder name is refused instead of being passed on, and gives -1.
  if (dir.empty() || !::GetDiskFreeSpaceExW(FilePath(dir).c_str(), &avail, nullptr, nullptr))
    return -1;
  return static_cast<int64_t>(avail.QuadPart);
}

// --- Profile files ---

std::string TWin32Platform::GetProfileString(const std::string& file, const std::string& section,
                                             const std::string& key,
                                             const std::string& defaultValue, size_t maxChars) {
  // One more place than asked for holds the closing zero, so a value of exactly maxChars
  // characters comes back whole.
  std::wstring buf(maxChars + 1, L'\0');
  DWORD n = ::GetPrivateProfileStringW(Utf16(section).c_str(), Utf16(key).c_str(),
                                       Utf16(defaultValue).c_str(), buf.data(),
                                       static_cast<DWORD>(buf.size()), Utf16(file).c_str());
  return Utf8(std::wstring_view(buf.data(), std::min<size_t>(n, maxChars)));
}

std::vector<std::string> TWin32Platform::GetProfileKeys(const std::string& file,
                                                        const std::string& section) {
  const std::wstring s = Utf16(section), f = Utf16(file);
  return ProfileNameList([&](wchar_t* b, DWORD n) {
    // A null key asks for the names of the keys instead of a value.
    return ::GetPrivateProfileStringW(s.c_str(), nullptr, L"", b, n, f.c_str());
  });
}

std::vector<std::string> TWin32Platform::GetProfileSections(const std::string& file) {
  const std::wstring f = Utf16(file);
  return ProfileNameList(
      [&](wchar_t* b, DWORD n) { return ::GetPrivateProfileSectionNamesW(b, n, f.c_str()); });
}

namespace {

// Whether the ANSI code page holds the text with no character replaced.
bool AnsiHolds(const std::wstring& text) {
  // The call writes nothing, since its output size is 0; it is made for this flag alone. Best-fit
  // replacement is switched off, so a letter that would become a mere look-alike counts as not
  // held. An empty text holds without a call.
  BOOL replaced = FALSE;
  if (!text.empty())
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                          nullptr, 0, nullptr, &replaced);
  return !replaced;
}

// The profile functions write a new file, and keep an existing one, in the ANSI code page unless
// it starts with the UTF-16 mark. For a text that code page cannot hold the file is made UTF-16
// first: a new one holds just the mark, an existing one is converted whole (from UTF-8 after its
// mark, else from the ANSI code page). False when that fails.
bool MakeUnicodeProfile(const std::wstring& file) {
  std::string bytes;
  {
    // The block around this handle closes it before the file is opened again for writing below,
    // which asks for exclusive use.
    THandle in(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (in.Get() != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER size;
      // The limit of 64 MiB also keeps the lengths within the int that the conversion calls take.
      if (!::GetFileSizeEx(in.Get(), &size) || size.QuadPart > (1 << 26)) return false;
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      if (!bytes.empty() && (!::ReadFile(in.Get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                         &got, nullptr) ||
                             got != bytes.size()))
        return false;
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
      // Only a missing file may go on as empty. After another error the file may well exist, and
      // writing would replace its content with just the mark.
      return false;
    }
  }
  // A file that already starts with the mark is left as it is.
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return true;
  const bool utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const char* text = bytes.data() + (utf8 ? 3 : 0);
  const int length = static_cast<int>(bytes.size()) - (utf8 ? 3 : 0);
  const UINT page = utf8 ? CP_UTF8 : CP_ACP;
  // The mark takes the first place, and the converted text goes in behind it. For the three bytes
  // a=1 the text has 4 units, and 8 bytes are written.
  std::wstring wide(1, L'\xFEFF');
  if (length > 0) {
    // This first call only measures; the second one fills the space it asked for.
    wide.resize(1 + static_cast<size_t>(::MultiByteToWideChar(page, 0, text, length, nullptr, 0)));
    ::MultiByteToWideChar(page, 0, text, length, wide.data() + 1,
                          static_cast<int>(wide.size() - 1));
  }
  THandle out(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD size = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  DWORD put = 0;
  // A short write counts as failure, so the caller does not go on with half a file.
  return out.Get() != INVALID_HANDLE_VALUE &&
         ::WriteFile(out.Get(), wide.data(), size, &put, nullptr) && put == size;
}

}  // namespace

bool TWin32Platform::WriteProfileString(const std::string& file, const std::string& section,
                                        const std::string& key, const std::string& value) {
  const std::wstring s = Utf16(section), k = Utf16(key), v = Utf16(value), f = Utf16(file);
  // So that what is written reads back exactly (a bare name lies in the Windows folder).
  if (!(AnsiHolds(s) && AnsiHolds(k) && AnsiHolds(v))) {
    const bool bare = file.find_first_of("\\/:") == std::string::npos;
    // CreateFileW would look for a bare name in the current folder, while the profile call below
    // looks in the Windows folder. The full name makes both work on the same file.
    if (!MakeUnicodeProfile(bare ? Utf16(GetWindowsDir() + "\\" + file) : f)) return false;
  }
  return ::WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != 0;
}

bool TWin32Platform::DeleteProfileKey(const std::string& file, const std::string& section,
                                      const std::string& key) {
  // A null value removes the key; an empty text would keep it with an empty value.
  return ::WritePrivateProfileStringW(Utf16(section).c_str(), Utf16(key).c_str(), nullptr,
                                      Utf16(file).c_str()) != 0;
}

bool TWin32Platform::EraseProfileSection(const std::string& file, const std::string& section) {
  // With a null key the whole section goes.
  return ::WritePrivateProfileStringW(Utf16(section).c_str(), nullptr, nullptr,
                                      Utf16(file).c_str()) != 0;
}

// --- Registry ---

namespace {

bool CreateKey(TRegRoot root, const std::string& subKey, TRegKey& key) {
  // Opens the key if it exists, else creates it along with missing parents, so callers need not
  // build a path step by step.
  return ::RegCreateKeyExW(RootKey(root), Utf16(subKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                           key.Out(), nullptr) == ERROR_SUCCESS;
}

bool OpenKey(TRegRoot root, const std::string& subKey, REGSAM access, TRegKey& key) {
  // Unlike CreateKey this never creates, so a look-up leaves the registry as it was.
  return ::RegOpenKeyExW(RootKey(root), Utf16(subKey).c_str(), 0, access, key.Out()) ==
         ERROR_SUCCESS;
}

}  // namespace

bool TWin32Platform::RegCreateKey(TRegRoot root, const std::string& subKey) {
  TRegKey key;
  return CreateKey(root, subKey, key);
}

bool TWin32Platform::RegKeyExists(TRegRoot root, const std::string& subKey) {
  TRegKey key;
  // A key that exists but may not be read also gives false.
  return OpenKey(root, subKey, KEY_READ, key);
}

bool TWin32Platform::RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                                  const std::string& value) {
  TRegKey key;
  if (!CreateKey(root, subKey, key)) return false;
  const std::wstring data = Utf16(value);
  return ::RegSetValueExW(key.Get(), Utf16(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

bool TWin32Platform::RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                                 uint32_t value) {
  TRegKey key;
  if (!CreateKey(root, subKey, key)) return false;
  const DWORD data = value;
  return ::RegSetValueExW(key.Get(), Utf16(name).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

bool TWin32Platform::RegGetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                                 uint32_t& value) {
  TRegKey key;
  if (!OpenKey(root, subKey, KEY_READ, key)) return false;
  // size goes in as the room available and comes back as the size stored. A value of another type
  // or length is refused, and the caller's value stays as it was.
  DWORD type = 0, data = 0, size = sizeof data;
  if (::RegQueryValueExW(key.Get(), Utf16(name).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return false;
  value = data;
  return true;
}

bool TWin32Platform::RegGetString(TRegRoot root, const std::string& subKey, const std::string& name,
                                  std::string& value) {
  TRegKey key;
  if (!OpenKey(root, subKey, KEY_READ, key)) return false;
  // Read in two steps: the first query gives type and size, the second the data. A REG_EXPAND_SZ
  // text is returned with its variables unexpanded.
  const std::wstring valueName = Utf16(name);
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  // Registry data need not end in a zero, so one extra place is added, and the zeros that did come
  // along are stripped below.
  std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
  if (size && ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return false;
  buf.resize(std::min<size_t>(size / sizeof(wchar_t), buf.size()));
  while (!buf.empty() && buf.back() == L'\0') buf.pop_back();
  value = Utf8(buf);
  return true;
}

bool TWin32Platform::RegDeleteKey(TRegRoot root, const std::string& subKey) {
  // The system call refuses keys that still have subkeys, which is what callers rely on.
  TRegKey key;
  if (!OpenKey(root, subKey, KEY_READ, key)) return false;
  DWORD subKeys = 0;
  if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
      subKeys != 0)
    return false;
  // A deleted key lingers until its last handle is closed, so this one is closed before the
  // deletion.
  key.Reset();
  return ::RegDeleteKeyW(RootKey(root), Utf16(subKey).c_str()) == ERROR_SUCCESS;
}

bool TWin32Platform::RegDeleteValue(TRegRoot root, const std::string& subKey,
                                    const std::string& name) {
  TRegKey key;
  // Asks for no more than the right to change values, so it can succeed where full write access is
  // denied.
  if (!OpenKey(root, subKey, KEY_SET_VALUE, key)) return false;
  return ::RegDeleteValueW(key.Get(), Utf16(name).c_str()) == ERROR_SUCCESS;
}

// --- Shell ---

intptr_t TWin32Platform::ShellOpen(const std::string& file, const std::string& params,
                                   const std::string& directory, int showCmd) {
  // These two texts are kept in variables because OrNull returns a pointer into them, which must
  // hold during the call.
  const std::wstring p = Utf16(params), d = Utf16(directory);
  HINSTANCE r = ::ShellExecuteW(static_cast<HWND>(Owner), nullptr, Utf16(file).c_str(), OrNull(p),
                                OrNull(d), showCmd);
  // By the rule of this call a result above 32 means success, and smaller ones are error codes.
  return reinterpret_cast<intptr_t>(r);
}

namespace {

// The shell-link class and the interfaces used, defined here: the import library that defines
// them carries every GUID of the system, which install.exe would ship (docs/release-size.md).
constexpr GUID kClsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidShellLinkW = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// One shell-link object of the shell with its two interfaces.
class TWin32ShellLink : public TShellLinkWriter {
 public:
  bool Make(const TShellLink& link) {
    // Released at the end of this method; the two interfaces hold references of their own and keep
    // the object alive.
    TComPtr<IUnknown> object;
    if (FAILED(::CoCreateInstance(kClsidShellLink, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, kIidUnknown,
                                  object.OutVoid())) ||
        FAILED(object->QueryInterface(kIidShellLinkW, Shell.OutVoid())) ||
        FAILED(object->QueryInterface(kIidPersistFile, File.OutVoid())))
      return false;
    // What the shell makes of a setting shows when the link is used; nothing to check here.
    Shell->SetPath(Utf16(link.Path).c_str());
    Shell->SetWorkingDirectory(Utf16(link.WorkingDirectory).c_str());
    Shell->SetIconLocation(Utf16(link.IconLocation).c_str(), link.IconIndex);
    // Arguments, description and show state are set only where they differ from what a new link
    // has anyway.
    if (!link.Arguments.empty()) Shell->SetArguments(Utf16(link.Arguments).c_str());
    if (!link.Description.empty()) Shell->SetDescription(Utf16(link.Description).c_str());
    if (link.ShowCmd != SW_SHOWNORMAL) Shell->SetShowCmd(link.ShowCmd);
    return true;
  }
  bool Save(const std::string& linkFile) override {
    // Needs a successful Make first, which sets File. FALSE writes a copy without making that file
    // the object's current one, so one link can be saved under several names.
    return SUCCEEDED(File->Save(Utf16(linkFile).c_str(), FALSE));
  }

 private:
  TComPtr<IShellLinkW> Shell;
  TComPtr<IPersistFile> File;
};

}  // namespace

std::unique_ptr<TShellLinkWriter> TWin32Platform::NewShellLink(const TShellLink& link) {
  auto r = std::make_unique<TWin32ShellLink>();
  // A link that could not be made is given back as null, and its half-made object is freed here.
  if (!r->Make(link)) return nullptr;
  return r;
}

bool TWin32Platform::ReadShellLink(const std::string& linkFile, TShellLink& link) {
  const std::wstring name = Utf16(linkFile);
  DWORD a = ::GetFileAttributesW(name.c_str());
  // A missing file or a folder is turned away before COM is asked to load it.
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  TComPtr<IShellLinkW> shell;
  if (FAILED(::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                                shell.OutVoid())))
    return false;
  TComPtr<IPersistFile> file;
  if (FAILED(shell->QueryInterface(kIidPersistFile, file.OutVoid())) ||
      FAILED(file->Load(name.c_str(), STGM_READ)))
    return false;
  std::wstring buf(INFOTIPSIZE + 1, L'\0');
  auto text = [&]() { return Utf8(buf.c_str()); };
  const int size = static_cast<int>(buf.size());
  // Filled step by step and copied to the caller only at the end, so a failure half-way leaves
  // link unchanged.
  TShellLink r;
  // The buffer is shared by the calls below. It is emptied before each one, so a call that writes
  // nothing yields an empty text and not the one before.
  buf[0] = 0;
  // The raw path keeps environment variables as they are written in the link.
  if (FAILED(shell->GetPath(buf.data(), size, nullptr, SLGP_RAWPATH))) return false;
  r.Path = text();
  // The target as the shell finds it through the link's item list: Wine keeps the path beside
  // that list only in the ANSI code page.
  LPITEMIDLIST items = nullptr;
  if (SUCCEEDED(shell->GetIDList(&items)) && items) {
    buf[0] = 0;
    // The path from the item list wins when there is one; links to things that are not files have
    // none and keep the raw path.
    if (::SHGetPathFromIDListW(items, buf.data()) && buf[0]) r.Path = text();
    ::CoTaskMemFree(items);
  }
  buf[0] = 0;
  if (FAILED(shell->GetArguments(buf.data(), size))) return false;
  r.Arguments = text();
  buf[0] = 0;
  if (FAILED(shell->GetWorkingDirectory(buf.data(), size))) return false;
  r.WorkingDirectory = text();
  buf[0] = 0;
  if (FAILED(shell->GetDescription(buf.data(), size))) return false;
  r.Description = text();
  buf[0] = 0;
  int icon = 0;
  if (FAILED(shell->GetIconLocation(buf.data(), size, &icon))) return false;
  r.IconLocation = text();
  r.IconIndex = icon;
  int show = 0;
  if (FAILED(shell->GetShowCmd(&show))) return false;
  r.ShowCmd = show;
  link = r;
  return true;
}

// --- Restart ---

bool TWin32Platform::SetTokenPrivilege(const std::string& privilegeName, bool enable) {
  // Whether the token opens is not checked: the adjustment then fails on its own.
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
  // From here the token is closed on each way out; a null one is simply skipped.
  THandle owned(token);
  TOKEN_PRIVILEGES tp = {};
  // The number of a privilege is looked up by name, since it can differ from one start of the
  // system to the next.
  if (!::LookupPrivilegeValueW(nullptr, Utf16(privilegeName).c_str(), &tp.Privileges[0].Luid))
    return false;
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  TOKEN_PRIVILEGES previous = {};  // one entry, received and not used
  DWORD previousSize = sizeof previous;
  // True means that the call was accepted; Windows also returns success when the account does not
  // hold the privilege.
  return ::AdjustTokenPrivileges(owned.Get(), FALSE, &tp, sizeof previous, &previous,
                                 &previousSize) != FALSE;
}

// Windows demands the shutdown privilege for a restart, so SetTokenPrivilege has to come first.
// True means that the shutdown has begun, not that it is done.
bool TWin32Platform::ExitWindows(uint32_t mode) { return ::ExitWindowsEx(mode, 0) != 0; }

// --- User interface ---

int TWin32Platform::MessageBox(const std::string& text, const std::string& caption,
                               uint32_t flags) {
  // The answer comes from one of three places: a fixed reply when unattended, the program's own
  // dialog for the No and Abort pair, which the system box does not offer, or the system box.
  int answer;
  if (Unattended)
    answer = SafeAnswer(flags);
  else if ((flags & mbButtonsMask) == mbNoAbort)
    answer = ui::MessageDialog(static_cast<HWND>(Owner), text, caption, flags & MB_ICONMASK,
                               {{IDNO, "&No"}, {IDABORT, "&Abort"}}, IDNO, IDNO);
  else
    answer = ::MessageBoxW(static_cast<HWND>(Owner), Utf16(text).c_str(), Utf16(caption).c_str(),
                           flags);
  // The hook hears of each question with its answer, whichever way it was found.
  if (OnQuestion) OnQuestion(text, answer);
  return answer;
}

int TWin32Platform::SetScreenCursor(int cursor) {
  // -11 shows the wait cursor and -19 the arrow with the wait sign; other numbers show the arrow
  // but are remembered as given. Passing the returned number back later restores the earlier
  // cursor.
  int previous = Cursor;
  Cursor = cursor;
  LPCWSTR id = cursor == -11 ? IDC_WAIT : cursor == -19 ? IDC_APPSTARTING : IDC_ARROW;
  ::SetCursor(::LoadCursorW(nullptr, id));
  return previous;
}

void TWin32Platform::ProcessMessages() {
  MSG msg;
  // Works through what is waiting and returns when the queue is empty, so a long task can call it
  // to keep its windows alive.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit request for the loop that owns it.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      // Going on would fetch the quit message just posted, again and again.
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Gives the rest of the time slice to another thread that is ready to run, and returns at once if
// there is none.
void TWin32Platform::YieldTimeSlice() { ::Sleep(0); }

}  // namespace zut
