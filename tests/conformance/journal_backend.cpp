// The installation journal over the virtual Windows: a platform that records what it changes
// must keep the contract as the platform under it does.
#include "conformance/conformance.h"
#include "platform/memory/memory_platform.h"
#include "wizard/install_journal.h"

namespace zut {

namespace {
class TJournalBackend : public TConformanceBackend {
 public:
  TJournalBackend() {
    Root = "C:\\scratch";
    Memory.AddDir(Root);
    // The run moves files, never folders: the journal refuses to rename a folder.
    RenamesFolders = false;
  }
  TPlatform& Backend() override { return Journal; }
  bool ReadShellLink(const std::string& file, TShellLink& link) override {
    return Memory.ReadShellLink(file, link);
  }
  TMemoryPlatform Memory;
  TInstallJournal Journal{Memory, "C:\\journal.lck"};
};
}  // namespace

std::unique_ptr<TConformanceBackend> MakeConformanceBackend() {
  return std::make_unique<TJournalBackend>();
}

}  // namespace zut
