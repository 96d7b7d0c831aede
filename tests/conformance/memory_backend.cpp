/*
 * Runs the contract tests on the virtual Windows alone: each test owns a new TMemoryPlatform whose
 * scratch folder is added first, so nothing outlives the test.
 */
#include "conformance/conformance.h"
#include "platform/memory/memory_platform.h"

namespace zut {

namespace {
class TMemoryBackend : public TConformanceBackend {
 public:
  TMemoryBackend() {
    Root = "C:\\scratch";
    Memory.AddDir(Root);
  }
  TPlatform& Backend() override { return Memory; }
  bool ReadShellLink(const std::string& file, TShellLink& link) override {
    return Memory.ReadShellLink(file, link);
  }
  TMemoryPlatform Memory;
};
}  // namespace

std::unique_ptr<TConformanceBackend> MakeConformanceBackend() {
  return std::make_unique<TMemoryBackend>();
}

}  // namespace zut
