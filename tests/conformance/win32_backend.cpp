/*
 * Runs the contract tests on the real Windows file system, in a scratch folder made for each test
 * and removed with its backend.
 */
#include <filesystem>
#include <stdexcept>

#include "conformance/conformance.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"

namespace zut {

namespace {
class TWin32Backend : public TConformanceBackend {
 public:
  TWin32Backend() {
    char temp[MAX_PATH + 1];
    DWORD n = ::GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    // CreateDirectoryA fails on an existing folder: the process id keeps parallel runs apart, the
    // counter the tests of one run.
    static int counter = 0;
    std::string base = std::string(temp) + "zutconf" + std::to_string(::GetCurrentProcessId()) +
                       "_" + std::to_string(++counter);
    if (!::CreateDirectoryA(base.c_str(), nullptr)) throw std::runtime_error("no scratch folder");
    Root = Win32.ExpandFileName(base);
  }
  ~TWin32Backend() override {
    // Errors go into ec, as an exception leaving a destructor would end the program; a failed
    // cleanup stays silent.
    std::error_code ec;
    // Read-only files left by a test would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(Root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(Root, ec);
  }
  TPlatform& Backend() override { return Win32; }
  bool ReadShellLink(const std::string& file, TShellLink& link) override {
    return Win32.ReadShellLink(file, link);
  }
  TWin32Platform Win32;
};
}  // namespace

std::unique_ptr<TConformanceBackend> MakeConformanceBackend() {
  return std::make_unique<TWin32Backend>();
}

}  // namespace zut
