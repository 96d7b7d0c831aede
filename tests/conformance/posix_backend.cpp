/*
 * Runs the contract tests on a real folder of the host. The backend keeps its host path for the
 * removal and hands the tests the translated form; registry and link tests are switched off.
 */
#include <stdlib.h>

#include <filesystem>

#include "conformance/conformance.h"
#include "platform/posix/posix_platform.h"

namespace zut {

namespace {
class TPosixBackend : public TConformanceBackend {
 public:
  TPosixBackend() {
    // mkdtemp replaces the X characters in place, so dir then holds the real name.
    std::string dir = (std::filesystem::temp_directory_path() / "zutconf.XXXXXX").string();
    if (!::mkdtemp(dir.data())) throw std::runtime_error("no scratch folder");
    Host = dir;
    Root = TPosixPlatform::FromHost(dir);
    HasRegistry = false;
    HasShellLinks = false;
  }
  ~TPosixBackend() override {
    std::error_code ec;
    std::filesystem::remove_all(Host, ec);
  }
  TPlatform& Backend() override { return Posix; }
  TPosixPlatform Posix;
  std::string Host;
};
}  // namespace

std::unique_ptr<TConformanceBackend> MakeConformanceBackend() {
  return std::make_unique<TPosixBackend>();
}

}  // namespace zut
