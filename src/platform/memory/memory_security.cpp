// The virtual Windows' accounts and access control: the running account, its temporary folder,
// the random generator, and the access-control lists asked for (recorded, for the tests, and
// passed on to what is made inside as Windows passes them on).
#include <cstring>
#include <stdexcept>

#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_state.h"

namespace zut {

namespace {

const char* ProtectionName(TProtection protection) {
  switch (protection) {
    case TProtection::prPrivate:
      return "private";
    case TProtection::prProgramFiles:
      return "program files";
    default:
      return "inherited";
  }
}

// Windows hands a folder's changed list on to every entry below that has none of its own.
void PassOn(TMemoryNode& folder) {
  for (const auto& c : folder.Children)
    if (!c->OwnEntries) {
      c->Protection = folder.Protection;
      PassOn(*c);
    }
}

}  // namespace

void TMemoryPlatform::SetAccount(const std::string& account) { State->Account = account; }

TMemoryPlatform::TAccess TMemoryPlatform::AccessOf(const std::string& path) {
  auto n = Lookup(path);
  if (!n) throw std::runtime_error("no such file or folder: " + path);
  return {n->Protection, n->OwnEntries, n->Owner};
}

std::string TMemoryPlatform::GetPrivateTempDir() {
  const std::string systemTemp = WindowsDir + "\\SystemTemp";
  if (State->Account == "SYSTEM" && DirectoryExists(systemTemp)) return systemTemp;
  return DirectoryExists(TempDir) ? ExcludeTrailingBackslash(ExpandFileName(TempDir))
                                  : std::string();
}

bool TMemoryPlatform::RandomBytes(void* buffer, size_t size) {
  if (RandomFails) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < size; i += 8) {
    // splitmix64: well spread, and repeatable from the seed.
    uint64_t z = (RandomSeed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(out + i, &z, std::min<size_t>(8, size - i));
  }
  return true;
}

bool TMemoryPlatform::CreateProtectedDir(const std::string& path, TProtection protection) {
  ProtectionRequests.push_back("create " + ExpandFileName(path) + " " + ProtectionName(protection));
  std::string name;
  auto parent = ParentOf(path, name);
  if (!parent || !IsValidMemoryName(name) || parent->Child(name) || State->IoFails()) return false;
  auto c = NewMemoryNode(*parent, name, true, *State);
  if (protection != TProtection::prInherited) {
    c->Protection = protection;
    c->OwnEntries = true;
  }
  parent->AddChild(c);
  return true;
}

bool TMemoryPlatform::SetProtection(const std::string& path, TProtection protection) {
  ProtectionRequests.push_back("set " + ExpandFileName(path) + " " + ProtectionName(protection));
  std::string name;
  auto parent = ParentOf(path, name);
  auto n = parent ? parent->Child(name) : nullptr;
  if (!n || State->IoFails()) return false;
  n->OwnEntries = protection != TProtection::prInherited;
  n->Protection = n->OwnEntries ? protection : parent->Protection;
  PassOn(*n);
  return true;
}

}  // namespace zut
