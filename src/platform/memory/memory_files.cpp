// The virtual Windows' file system: paths, folders, files and their streams, drives.
#include <cstring>

#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_state.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

// Bit 1 stands for reading and bit 2 for writing; a value other than faRead and faWrite gives
// both. ShareBits uses the same positions, so OpenFile can compare the two with plain masks.
uint32_t AccessBits(TFileAccess a) {
  return a == TFileAccess::faRead ? 1u : a == TFileAccess::faWrite ? 2u : 3u;
}
// The access that other handles may have at the same time: nothing for fsExclusive, reading for
// fsDenyWrite, and reading and writing for the rest.
uint32_t ShareBits(TFileShare s) {
  return s == TFileShare::fsExclusive ? 0u : s == TFileShare::fsDenyWrite ? 1u : 3u;
}

}  // namespace

// The new node takes its drive and protection from the folder, so its data is charged to the right
// volume. It is not linked in yet: the caller checks the name first and adds the node with
// AddChild.
std::shared_ptr<TMemoryNode> NewMemoryNode(const TMemoryNode& folder, const std::string& name,
                                           bool dir, const TMemoryState& state) {
  auto n = std::make_shared<TMemoryNode>();
  n->Name = name;
  n->Dir = dir;
  n->Drive = folder.Drive;
  n->Date = state.Now;
  n->Protection = folder.Protection;
  n->Owner = state.Account;
  return n;
}

// The cast matters where char is signed: without it, bytes from 128 up would be negative, count as
// control characters and make accented names invalid.
bool IsValidMemoryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (std::strchr("<>:\"/\\|?*", c) || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// Works on the text alone and never asks whether the path exists. With the current directory C:\A,
// the path ..\B\. becomes C:\A\..\B\. first; the loop then pushes A, pops it for the two dots,
// pushes B and skips the single dot, which leaves drive C with the one part B.
TMemoryPath ResolveMemoryPath(const std::string& path, const std::string& currentDir) {
  TMemoryPath r;
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  // Empty paths and network paths, which start with two backslashes, stay invalid; callers see
  // that from Valid.
  if (p.empty() || p.rfind("\\\\", 0) == 0) return r;
  std::string base;
  if (p.size() >= 2 && p[1] == ':') {
    char d = UpCaseChar(p[0]);
    if (d < 'A' || d > 'Z') return r;
    // A drive letter without a backslash is relative to the current directory only on the current
    // drive. From C:\A, the path C:x means C:\A\x, while D:x means D:\x, since no current
    // directory is kept for other drives.
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] == '\\')
      base = std::string(1, d) + ":" + rest;
    else if (UpCaseChar(currentDir[0]) == d)
      base = currentDir + "\\" + rest;
    else
      base = std::string(1, d) + ":\\" + rest;
  } else if (p[0] == '\\') {
    base = currentDir.substr(0, 2) + p;
  } else {
    base = currentDir + "\\" + p;
  }
  r.Drive = UpCaseChar(base[0]);
  size_t start = 2;
  while (start <= base.size()) {
    size_t sep = base.find('\\', start);
    if (sep == std::string::npos) sep = base.size();
    std::string part = base.substr(start, sep - start);
    if (part == "..") {
      // At the root there is nothing left to remove, so surplus double dots are ignored and the
      // path cannot climb above its drive.
      if (!r.Parts.empty()) r.Parts.pop_back();
    } else if (!part.empty() && part != ".") {
      r.Parts.push_back(part);
    }
    start = sep + 1;
  }
  // Taken from the text as given, after slashes were turned round, because the loop drops empty
  // parts. Lookup needs it to refuse a file name written with a backslash behind it.
  r.TrailingSlash = !p.empty() && p.back() == '\\';
  r.Valid = true;
  return r;
}

namespace {

// An open handle. It shares ownership of the state and the node, so both stay alive as long as the
// stream does. OpenFile enters the handle in the node's Opens under its Id before it creates the
// stream, and the destructor takes it out again.
class TMemoryFileStream : public TFileStream {
 public:
  TMemoryFileStream(std::shared_ptr<TMemoryState> state, std::shared_ptr<TMemoryNode> node,
                    uint64_t id, uint32_t access, std::string key)
      : State(std::move(state)),
        Node(std::move(node)),
        Id(id),
        Access(access),
        Key(std::move(key)) {}
  ~TMemoryFileStream() override {
    auto& o = Node->Opens;
    // Until this entry is gone, DeleteFile and RenameFile refuse the file and OpenFile checks new
    // handles against it. Matching by Id leaves other handles on the same file alone.
    o.erase(std::remove_if(o.begin(), o.end(), [&](const auto& x) { return x.Id == Id; }), o.end());
  }

  int32_t Read(void* buffer, int32_t count) override {
    // The read error is looked up at each read, so one that is switched on while the file is open
    // takes effect on the next call.
    if (!(Access & 1u) || count < 0 || State->ReadErrors.count(Key)) return -1;
    int64_t size = static_cast<int64_t>(Node->Data.size());
    if (count == 0 || Pos >= size) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - Pos));
    std::memcpy(buffer, Node->Data.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
  }

  int32_t Write(const void* buffer, int32_t count) override {
    if (!(Access & 2u) || count < 0 || State->IoFails()) return -1;
    if (count == 0) return 0;
    auto& drive = State->Drives[Node->Drive];
    int64_t size = static_cast<int64_t>(Node->Data.size());
    // The disk holds what still fits; the rest of the write is lost, as on a full disk.
    int64_t room = std::max<int64_t>(0, size + drive.Free - Pos);
    // With 100 bytes in the file, 20 free and the position at 90, the room is 30: ten bytes to
    // overwrite and twenty to add. A write of 50 therefore stores 30 and returns 30, the file
    // grows to 120 and the free space drops to 0.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, room));
    if (n <= 0) return 0;
    int64_t end = Pos + n;
    if (end > size) {
      drive.Free -= end - size;
      Node->Data.resize(static_cast<size_t>(end));
    }
    std::memcpy(Node->Data.data() + Pos, buffer, static_cast<size_t>(n));
    Pos = end;
    // A date set through SetDosDateTime survives later writes on the same stream; otherwise each
    // write stamps the current time.
    if (!DateSet) Node->Date = State->Now;
    return n;
  }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? Pos
                                                      : static_cast<int64_t>(Node->Data.size());
    // A position before the start is refused and leaves Pos where it was. One past the end is
    // accepted: reads there return 0, and the next write that stores something fills the gap with
    // zero bytes, which count against the free space.
    if (base + offset < 0) return -1;
    Pos = base + offset;
    return Pos;
  }

  int64_t Size() override { return static_cast<int64_t>(Node->Data.size()); }

  bool SetDosDateTime(int32_t dosDateTime) override {
    if (!(Access & 2u)) return false;
    Node->Date = dosDateTime;
    DateSet = true;
    return true;
  }
  bool GetDosDateTime(int32_t& dosDateTime) override {
    dosDateTime = Node->Date;
    return true;
  }
  bool SetWrittenNow() override {
    if (!(Access & 2u)) return false;
    Node->Date = State->Now;
    return true;
  }

 private:
  std::shared_ptr<TMemoryState> State;
  std::shared_ptr<TMemoryNode> Node;
  uint64_t Id;
  uint32_t Access;
  std::string Key;
  int64_t Pos = 0;
  bool DateSet = false;
};

}  // namespace

// Walks from the drive's root one component at a time. The result is nullptr for an invalid path,
// an unknown drive, a missing component, a file used as a folder, or a file name with a trailing
// backslash.
std::shared_ptr<TMemoryNode> TMemoryPlatform::Lookup(const std::string& path) {
  TMemoryPath p = ResolveMemoryPath(path, CurrentDir);
  if (!p.Valid) return nullptr;
  auto d = State->Drives.find(p.Drive);
  if (d == State->Drives.end()) return nullptr;
  std::shared_ptr<TMemoryNode> n = d->second.Root;
  for (const auto& part : p.Parts) {
    if (!n->Dir) return nullptr;
    n = n->Child(part);
    if (!n) return nullptr;
  }
  if (p.TrailingSlash && !n->Dir) return nullptr;
  return n;
}

// The folder that holds (or would hold) a path, and the last name; nullptr when the folder is
// missing or the path names a root.
std::shared_ptr<TMemoryNode> TMemoryPlatform::ParentOf(const std::string& fullPath,
                                                       std::string& name) {
  TMemoryPath p = ResolveMemoryPath(fullPath, CurrentDir);
  if (!p.Valid || p.Parts.empty()) return nullptr;
  name = p.Parts.back();
  p.Parts.pop_back();
  // Without this reset, the flag of the original path would carry over to the folder's path. When
  // no parts remain, the path is the drive's root.
  p.TrailingSlash = false;
  auto parent = Lookup(p.Full());
  return parent && parent->Dir ? parent : nullptr;
}

// --- Folders and files ---

std::string TMemoryPlatform::GetCurrentDir() { return CurrentDir; }

bool TMemoryPlatform::SetCurrentDir(const std::string& path) {
  auto n = Lookup(path);
  if (!n || !n->Dir) return false;
  TMemoryPath p = ResolveMemoryPath(path, CurrentDir);
  p.TrailingSlash = false;
  CurrentDir = p.Full();
  return true;
}

std::string TMemoryPlatform::GetWindowsDir() { return WindowsDir; }

std::string TMemoryPlatform::ExpandFileName(const std::string& path) {
  TMemoryPath p = ResolveMemoryPath(path, CurrentDir);
  // A path that cannot be resolved comes back unchanged, so callers get no sign of failure here.
  return p.Valid ? p.Full() : path;
}

uint32_t TMemoryPlatform::GetFileAttributes(const std::string& path) {
  auto n = Lookup(path);
  if (!n) return faInvalid;
  if (n->Dir) return faDirectory | n->Attributes;
  return n->Attributes ? n->Attributes : faNormal;
}

bool TMemoryPlatform::SetFileAttributes(const std::string& path, uint32_t attributes) {
  auto n = Lookup(path);
  // A node without a name is a drive's root, whose attributes cannot be set. IoFails comes last in
  // this and the similar conditions, so a call refused for another reason does not reach it.
  if (!n || (n->Dir && n->Name.empty()) || State->IoFails()) return false;
  n->Attributes = attributes & kStoredAttributes;
  return true;
}

int64_t TMemoryPlatform::GetFileSize(const std::string& path) {
  auto n = Lookup(path);
  return n && !n->Dir ? static_cast<int64_t>(n->Data.size()) : -1;
}

bool TMemoryPlatform::CreateDir(const std::string& path) {
  std::string name;
  auto parent = ParentOf(path, name);
  if (!parent || !IsValidMemoryName(name) || parent->Child(name) || State->IoFails()) return false;
  parent->AddChild(NewMemoryNode(*parent, name, true, *State));
  return true;
}

bool TMemoryPlatform::RemoveDir(const std::string& path) {
  std::string name;
  auto parent = ParentOf(path, name);
  auto n = parent ? parent->Child(name) : nullptr;
  if (!n || !n->Dir || !n->Children.empty() || (n->Attributes & faReadOnly) || State->IoFails())
    return false;
  parent->RemoveChild(n.get());
  return true;
}

bool TMemoryPlatform::DeleteFile(const std::string& path) {
  std::string name;
  auto parent = ParentOf(path, name);
  auto n = parent ? parent->Child(name) : nullptr;
  if (!n || n->Dir || (n->Attributes & faReadOnly) || !n->Opens.empty() ||
      State->Locked.count(UpperCase(ExpandFileName(path))) || State->IoFails())
    return false;
  // The space goes back to the drive recorded in the node, by the length of its data; names and
  // folders cost nothing.
  State->Drives[n->Drive].Free += static_cast<int64_t>(n->Data.size());
  parent->RemoveChild(n.get());
  return true;
}

bool TMemoryPlatform::RenameFile(const std::string& from, const std::string& to) {
  std::string fromName, toName;
  auto fromParent = ParentOf(from, fromName);
  auto toParent = ParentOf(to, toName);
  auto n = fromParent ? fromParent->Child(fromName) : nullptr;
  if (!n || !toParent || !IsValidMemoryName(toName) || !n->Opens.empty() ||
      State->Locked.count(UpperCase(ExpandFileName(from))) || State->IoFails())
    return false;
  auto existing = toParent->Child(toName);
  // The target may be the node itself, which lets a rename change only the case of a name, such as
  // readme to README.
  if (existing && existing != n) return false;
  if (n->Dir) {
    if (toParent->Drive != n->Drive) return false;
    // A folder cannot move into itself.
    std::string inside = UpperCase(ExcludeTrailingBackslash(ExpandFileName(from))) + "\\";
    // The backslash at the end of the prefix keeps apart names that merely start alike: moving
    // C:\A to C:\A\B is refused, moving it to C:\AB is not.
    if (UpperCase(ExpandFileName(to)).rfind(inside, 0) == 0) return false;
  } else if (toParent->Drive != n->Drive) {
    // Another volume takes a copy of the data: a file that cannot be read does not move there.
    if (State->ReadErrors.count(UpperCase(ExpandFileName(from)))) return false;
    auto& src = State->Drives[n->Drive];
    auto& dst = State->Drives[toParent->Drive];
    int64_t size = static_cast<int64_t>(n->Data.size());
    if (dst.Free < size) return false;
    dst.Free -= size;
    src.Free += size;
    n->Drive = toParent->Drive;
  }
  // The order counts, because AddChild places a node by its name: renaming it while it is still in
  // the list could leave the list unsorted. The shared pointer keeps the node alive in between.
  fromParent->RemoveChild(n.get());
  n->Name = toName;
  toParent->AddChild(n);
  return true;
}

std::vector<TFindData> TMemoryPlatform::FindFiles(const std::string& pattern) {
  std::vector<TFindData> r;
  std::string full = ExpandFileName(pattern);
  std::string folder = ExtractFilePath(full);
  std::string mask = ExtractFileName(full);
  auto dir = Lookup(folder);
  // A pattern that ends in a backslash has no mask and finds nothing, just like a folder that does
  // not exist.
  if (mask.empty() || !dir || !dir->Dir) return r;
  if (!dir->Name.empty())
    for (const char* dots : {".", ".."})
      if (MatchesFileMask(mask, dots)) r.push_back({dots, faDirectory, 0});
  for (const auto& c : dir->Children) {
    if (!MatchesFileMask(mask, c->Name)) continue;
    TFindData f;
    f.Name = c->Name;
    f.Attributes =
        c->Dir ? faDirectory | c->Attributes : (c->Attributes ? c->Attributes : faNormal);
    f.Size = c->Dir ? 0 : static_cast<int64_t>(c->Data.size());
    r.push_back(f);
  }
  return r;
}

std::unique_ptr<TFileStream> TMemoryPlatform::OpenFile(const std::string& path, TFileAccess access,
                                                       TFileShare share,
                                                       TFileDisposition disposition) {
  std::string name;
  auto parent = ParentOf(path, name);
  if (!parent || !IsValidMemoryName(name)) return nullptr;
  TMemoryPath p = ResolveMemoryPath(path, CurrentDir);
  if (p.TrailingSlash) return nullptr;
  std::string key = UpperCase(p.Full());
  uint32_t acc = AccessBits(access), sh = ShareBits(share);
  auto n = parent->Child(name);
  bool create = disposition == TFileDisposition::fdCreateAlways;
  if (n && n->Dir) return nullptr;
  if (!n && !create) return nullptr;
  if (State->Locked.count(key)) return nullptr;
  if (n) {
    if ((n->Attributes & faReadOnly) && ((acc & 2u) || create)) return nullptr;
    // Checked both ways: the new access must fit what each open handle shares, and each handle's
    // access must fit the new share. Against a handle that denies writing (share 1), a writer has
    // access 2, and 2 & ~1 is not zero, so the opening fails.
    for (const auto& o : n->Opens)
      if ((acc & ~o.Share) || (o.Access & ~sh)) return nullptr;
  }
  // Asked only for openings that can change the disk, and before the node is added or emptied, so
  // a failure here leaves the file as it was.
  if (((acc & 2u) || create) && State->IoFails()) return nullptr;
  if (!n) {
    n = NewMemoryNode(*parent, name, false, *State);
    parent->AddChild(n);
  }
  if (create) {
    State->Drives[n->Drive].Free += static_cast<int64_t>(n->Data.size());
    n->Data.clear();
    n->Attributes = faArchive;
    n->Date = State->Now;
  }
  uint64_t id = State->NextId++;
  n->Opens.push_back({id, acc, sh});
  return std::make_unique<TMemoryFileStream>(State, n, id, acc, key);
}

int64_t TMemoryPlatform::FolderFree(const std::string& folder) {
  auto n = Lookup(folder);
  if (!n || !n->Dir) return -1;
  return State->Drives[n->Drive].Free;
}

// The counter starts again at zero together with the new setting, so earlier operations do not
// count towards n.
void TMemoryPlatform::FailIoPoint(int64_t n) {
  State->IoPoints = 0;
  State->FailingIoPoint = n;
}

int64_t TMemoryPlatform::IoPoints() const { return State->IoPoints; }

std::string TMemoryPlatform::GetDriveLetters() {
  std::string r;
  for (const auto& d : State->Drives) r += d.first;  // the map keeps them in order
  return r;
}

int64_t TMemoryPlatform::DiskFree(int drive) {
  // Drive 0 is the current one, 1 is A, 3 is C. The letter is used only after the range check that
  // follows.
  char letter = drive == 0 ? UpCaseChar(CurrentDir[0]) : static_cast<char>('A' + drive - 1);
  if (drive < 0 || drive > 26) return -1;
  auto it = State->Drives.find(letter);
  return it == State->Drives.end() ? -1 : it->second.Free;
}

}  // namespace zut
