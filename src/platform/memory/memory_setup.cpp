// The virtual Windows' set-up and inspection for tests: drives, files and folders placed
// directly, listings, the clock, injected faults.
#include <stdexcept>

#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_state.h"

namespace zut {

// Drive C gets 1 GiB free (1 << 30), and both folders are made from the values WindowsDir and
// TempDir hold at this moment. Assigning TempDir later creates no folder.
TMemoryPlatform::TMemoryPlatform() : State(std::make_shared<TMemoryState>()) {
  AddDrive('C', int64_t{1} << 30);
  AddDir(WindowsDir);
  AddDir(TempDir);
}

TMemoryPlatform::~TMemoryPlatform() = default;

// On a drive that exists already this only resets the free space; its tree stays, because the root
// is made once.
void TMemoryPlatform::AddDrive(char letter, int64_t freeBytes) {
  letter = UpCaseChar(letter);
  auto& d = State->Drives[letter];
  d.Free = freeBytes;
  if (!d.Root) {
    d.Root = std::make_shared<TMemoryNode>();
    d.Root->Dir = true;
    d.Root->Drive = letter;
  }
}

// Unlike AddDrive, this never makes a drive: an unknown letter throws.
void TMemoryPlatform::SetDiskFree(char letter, int64_t freeBytes) {
  auto it = State->Drives.find(UpCaseChar(letter));
  if (it == State->Drives.end()) throw std::runtime_error("no drive " + std::string(1, letter));
  it->second.Free = freeBytes;
}

// AddDir runs first, so a bad path throws while WindowsDir still has its old value.
void TMemoryPlatform::SetWindowsDir(const std::string& path) {
  AddDir(path);
  WindowsDir = ExcludeTrailingBackslash(ExpandFileName(path));
  // A drive root stripped to "C:" gets its backslash back, since "C:" alone does not name the root
  // folder.
  if (WindowsDir.size() == 2) WindowsDir += "\\";
}

void TMemoryPlatform::SetNow(int32_t dosDateTime) { State->Now = dosDateTime; }

// Walks down from the drive's root and makes each missing level, adding the drive too if needed.
// Folders already there are kept, so repeating a call is harmless. It never calls IoFails, so
// set-up does not shift the count that decides which later operation fails. When a file blocks the
// way, levels made before it remain.
void TMemoryPlatform::AddDir(const std::string& path) {
  TMemoryPath p = ResolveMemoryPath(path, CurrentDir);
  if (!p.Valid) throw std::runtime_error("bad path " + path);
  if (!State->Drives.count(p.Drive)) AddDrive(p.Drive, int64_t{1} << 30);
  auto n = State->Drives[p.Drive].Root;
  for (const auto& part : p.Parts) {
    auto c = n->Child(part);
    if (!c) {
      c = NewMemoryNode(*n, part, true, *State);
      n->AddChild(c);
    } else if (!c->Dir) {
      throw std::runtime_error("a file is in the way: " + path);
    }
    n = c;
  }
}

// Makes the folders above as needed. An existing file is refilled in place: the same node keeps
// its owner, protection and open handles, while bytes, attributes and date are replaced.
void TMemoryPlatform::AddFile(const std::string& path, const std::vector<uint8_t>& bytes,
                              uint32_t attributes) {
  std::string full = ExpandFileName(path);
  AddDir(ExtractFilePath(full));
  std::string name;
  auto parent = ParentOf(full, name);
  if (!parent) throw std::runtime_error("bad path " + path);
  auto n = parent->Child(name);
  if (n && n->Dir) throw std::runtime_error("a folder is in the way: " + path);
  if (!n) {
    n = NewMemoryNode(*parent, name, false, *State);
    parent->AddChild(n);
  }
  n->Data = bytes;
  // Only the bits in kStoredAttributes (0x27) are kept: 0x81, normal plus read-only, is stored as
  // 0x01.
  n->Attributes = attributes & kStoredAttributes;
  n->Date = State->Now;
}

void TMemoryPlatform::AddFile(const std::string& path, const std::string& text,
                              uint32_t attributes) {
  AddFile(path, std::vector<uint8_t>(text.begin(), text.end()), attributes);
}

std::vector<uint8_t> TMemoryPlatform::FileBytes(const std::string& path) {
  auto n = Lookup(path);
  if (!n || n->Dir) throw std::runtime_error("no such file: " + path);
  return n->Data;
}

std::string TMemoryPlatform::FileText(const std::string& path) {
  auto b = FileBytes(path);
  return std::string(b.begin(), b.end());
}

// Folders carry a date as well, so only a missing path throws.
int32_t TMemoryPlatform::FileDate(const std::string& path) {
  auto n = Lookup(path);
  if (!n) throw std::runtime_error("no such file: " + path);
  return n->Date;
}

std::vector<std::string> TMemoryPlatform::ListFolder(const std::string& path) {
  auto n = Lookup(path);
  if (!n || !n->Dir) throw std::runtime_error("no such folder: " + path);
  std::vector<std::string> r;
  for (const auto& c : n->Children) r.push_back(c->Name);
  return r;
}

// Depth first, giving full paths of files only; an empty folder leaves no trace. A folder's files
// appear where its name sorts, so A\X.TXT comes before B.TXT.
std::vector<std::string> TMemoryPlatform::ListTree(const std::string& path) {
  std::vector<std::string> r;
  std::string base = ExcludeTrailingBackslash(ExpandFileName(path));
  for (const auto& name : ListFolder(base)) {
    std::string full = base + "\\" + name;
    if (DirectoryExists(full)) {
      auto sub = ListTree(full);
      r.insert(r.end(), sub.begin(), sub.end());
    } else {
      r.push_back(full);
    }
  }
  return r;
}

// The path need not exist yet. It is made absolute now, so a later change of the current directory
// does not move the fault.
void TMemoryPlatform::SetReadError(const std::string& path, bool on) {
  std::string key = UpperCase(ExpandFileName(path));
  if (on)
    State->ReadErrors.insert(key);
  else
    State->ReadErrors.erase(key);
}

void TMemoryPlatform::SetLocked(const std::string& path, bool on) {
  std::string key = UpperCase(ExpandFileName(path));
  if (on)
    State->Locked.insert(key);
  else
    State->Locked.erase(key);
}

// A missing path also gives 0, so 0 alone does not prove that the file is there.
int TMemoryPlatform::OpenHandleCount(const std::string& path) {
  auto n = Lookup(path);
  return n ? static_cast<int>(n->Opens.size()) : 0;
}

}  // namespace zut
