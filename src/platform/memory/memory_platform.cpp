/*
 * Simulates a Windows machine in memory, so that code written against TPlatform can run without
 * touching a real disk, registry or screen. File calls turn a path into a drive and components,
 * walk the node tree held in the shared state, and change nodes there; open streams hold on to
 * that state and to their node. Link files are written through the same file calls, and profile
 * calls are handed to TProfileFiles along with this platform. Registry, launches and restart calls
 * are kept as plain records in the platform. Questions are answered from a script, which must be
 * filled in the order the questions will come.
 */
#include "platform/memory/memory_platform.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "common/text.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

// The attributes a node can keep. The directory and normal flags are left out because
// GetFileAttributes derives them from the node.
constexpr uint32_t kStoredAttributes = faReadOnly | faHidden | faSysFile | faArchive;
// DOS packed date and time: years since 1980 from bit 25, the month from bit 21, the day from bit
// 16 and the hour from bit 11. So 18 gives 1998, and minutes and seconds are zero.
constexpr int32_t kDefaultNow =
    (18 << 25) | (1 << 21) | (1 << 16) | (12 << 11);  // 1998-01-01 12:00

// Applied to the last component when something is created, opened or renamed. Control characters
// are refused along with the reserved ones; strchr also matches the terminating zero, so an
// embedded zero byte is caught too.
bool IsValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (std::strchr("<>:\"/\\|?*", c) || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// Yields a mask with 1 for reading and 2 for writing, which the stream tests before each transfer.
uint32_t AccessBits(TFileAccess a) {
  return a == TFileAccess::faRead ? 1u : a == TFileAccess::faWrite ? 2u : 3u;
}
uint32_t ShareBits(TFileShare s) {
  return s == TFileShare::fsExclusive ? 0u : s == TFileShare::fsDenyWrite ? 1u : 3u;
}

}  // namespace

// One file or folder. A drive's root is the node with an empty name, and several methods recognise
// it by that. A node is owned jointly by its folder and by the streams open on it.
struct TMemoryNode {
  std::string Name;
  bool Dir = false;
  uint32_t Attributes = 0;
  std::vector<uint8_t> Data;
  int32_t Date = 0;
  // Repeated in each node because nodes have no link to their parent; the space accounting finds
  // its drive through this letter.
  char Drive = 'C';
  std::vector<std::shared_ptr<TMemoryNode>> Children;  // sorted by upper-cased name
  // One open handle: the Id by which its stream removes it, and the access and share masks that
  // later openings are compared with.
  struct TOpen {
    uint64_t Id;
    uint32_t Access, Share;
  };
  std::vector<TOpen> Opens;

  // Ignores case in the comparison, while the node keeps the spelling it was created with.
  std::shared_ptr<TMemoryNode> Child(const std::string& name) const {
    for (const auto& c : Children)
      if (SameText(c->Name, name)) return c;
    return nullptr;
  }
  // Inserts before the first greater name: b.txt goes between A.TXT and C.TXT. This order is what
  // listings and searches show. Duplicates are not checked here, so callers look with Child first.
  void AddChild(std::shared_ptr<TMemoryNode> c) {
    std::string key = UpperCase(c->Name);
    auto at = std::find_if(Children.begin(), Children.end(),
                           [&](const auto& x) { return UpperCase(x->Name) > key; });
    Children.insert(at, std::move(c));
  }
  // Compares addresses, not names. The caller must hold its own shared pointer if it goes on using
  // the node afterwards.
  void RemoveChild(const TMemoryNode* c) {
    Children.erase(std::remove_if(Children.begin(), Children.end(),
                                  [&](const auto& x) { return x.get() == c; }),
                   Children.end());
  }
};

// The part of the platform that streams need as well, which is why it is held by shared pointer
// and not as plain members.
struct TMemoryState {
  struct TDrive {
    int64_t Free = 0;
    std::shared_ptr<TMemoryNode> Root;
  };
  std::map<char, TDrive> Drives;
  std::set<std::string> ReadErrors, Locked;  // upper-cased full paths
  int32_t Now = kDefaultNow;
  uint64_t NextId = 1;
};

namespace {

// A resolved absolute path: drive letter and components.
struct TMemoryPath {
  char Drive = 0;
  std::vector<std::string> Parts;
  bool TrailingSlash = false;
  bool Valid = false;
  std::string Full() const {
    std::string r(1, Drive);
    r += ":\\";
    // The separator goes before each part but the first, because the drive prefix already ends in
    // a backslash. Parts A and B on drive C give C:\A\B, and no parts give C:\.
    for (size_t i = 0; i < Parts.size(); ++i) r += (i ? "\\" : "") + Parts[i];
    if (TrailingSlash && !Parts.empty()) r += "\\";
    return r;
  }
};

// Brings a path to one form, so that different spellings of a place lead to the same node and the
// same key. From C:\A, both b/./c and \A\b\c give drive C with the parts A, b and c. Case is kept;
// comparisons deal with it later.
TMemoryPath Resolve(const std::string& path, const std::string& currentDir) {
  TMemoryPath r;
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.empty() || p.rfind("\\\\", 0) == 0) return r;
  std::string base;
  if (p.size() >= 2 && p[1] == ':') {
    char d = UpCaseChar(p[0]);
    if (d < 'A' || d > 'Z') return r;
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] == '\\')
      base = std::string(1, d) + ":" + rest;
    else if (UpCaseChar(currentDir[0]) == d)
      base = currentDir + "\\" + rest;
    else
      base = std::string(1, d) + ":\\" + rest;
  } else if (p[0] == '\\') {
    // Only the drive and its colon are taken from the current directory, because the path starts
    // at the root.
    base = currentDir.substr(0, 2) + p;
  } else {
    base = currentDir + "\\" + p;
  }
  r.Drive = UpCaseChar(base[0]);
  size_t start = 2;
  // Each round cuts one component, and the end of the text counts as a last separator. Doubled
  // backslashes produce empty components, which are dropped.
  while (start <= base.size()) {
    size_t sep = base.find('\\', start);
    if (sep == std::string::npos) sep = base.size();
    std::string part = base.substr(start, sep - start);
    if (part == "..") {
      if (!r.Parts.empty()) r.Parts.pop_back();
    } else if (!part.empty() && part != ".") {
      r.Parts.push_back(part);
    }
    start = sep + 1;
  }
  r.TrailingSlash = !p.empty() && p.back() == '\\';
  r.Valid = true;
  return r;
}

// Reads and writes the node's bytes directly, so a change is visible at once to other handles on
// the file. Each stream has its own position.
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
    o.erase(std::remove_if(o.begin(), o.end(), [&](const auto& x) { return x.Id == Id; }), o.end());
  }

  int32_t Read(void* buffer, int32_t count) override {
    if (!(Access & 1u) || count < 0 || State->ReadErrors.count(Key)) return -1;
    int64_t size = static_cast<int64_t>(Node->Data.size());
    if (count == 0 || Pos >= size) return 0;
    // Computed in 64 bits and cut to what is left: at position 8 of a 10-byte file, a request for
    // 5 bytes returns 2.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - Pos));
    std::memcpy(buffer, Node->Data.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
  }

  int32_t Write(const void* buffer, int32_t count) override {
    if (!(Access & 2u) || count < 0) return -1;
    if (count == 0) return 0;
    auto& drive = State->Drives[Node->Drive];
    int64_t size = static_cast<int64_t>(Node->Data.size());
    // The disk holds what still fits; the rest of the write is lost, as on a full disk.
    int64_t room = std::max<int64_t>(0, size + drive.Free - Pos);
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, room));
    // A full disk shows as 0 bytes written, not as -1, which stands for a missing write right or a
    // negative count. Callers have to compare the result with the count they asked for.
    if (n <= 0) return 0;
    int64_t end = Pos + n;
    if (end > size) {
      // Only growth costs space; overwriting existing bytes is free.
      drive.Free -= end - size;
      Node->Data.resize(static_cast<size_t>(end));
    }
    std::memcpy(Node->Data.data() + Pos, buffer, static_cast<size_t>(n));
    Pos = end;
    if (!DateSet) Node->Date = State->Now;
    return n;
  }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? Pos
                                                      : static_cast<int64_t>(Node->Data.size());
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
  // Leaves DateSet alone, so it does not stop later writes from stamping the file again.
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

// Starts with drive C, 1 << 30 bytes (1 GiB) free, and the Windows folder. Further drives, folders
// and files are added by the set-up methods below.
TMemoryPlatform::TMemoryPlatform() : State(std::make_shared<TMemoryState>()) {
  AddDrive('C', int64_t{1} << 30);
  AddDir(WindowsDir);
}

TMemoryPlatform::~TMemoryPlatform() = default;

void TMemoryPlatform::AddDrive(char letter, int64_t freeBytes) {
  letter = UpCaseChar(letter);
  auto& d = State->Drives[letter];
  d.Free = freeBytes;
  // For a drive that exists already, only the free space changes; its tree stays.
  if (!d.Root) {
    d.Root = std::make_shared<TMemoryNode>();
    d.Root->Dir = true;
    d.Root->Drive = letter;
  }
}

void TMemoryPlatform::SetDiskFree(char letter, int64_t freeBytes) {
  auto it = State->Drives.find(UpCaseChar(letter));
  if (it == State->Drives.end()) throw std::runtime_error("no drive " + std::string(1, letter));
  it->second.Free = freeBytes;
}

void TMemoryPlatform::SetWindowsDir(const std::string& path) {
  AddDir(path);
  WindowsDir = ExcludeTrailingBackslash(ExpandFileName(path));
  if (WindowsDir.size() == 2) WindowsDir += "\\";
}

void TMemoryPlatform::SetNow(int32_t dosDateTime) { State->Now = dosDateTime; }

// Used by nearly every file method, which then tells files from folders itself. The returned
// pointer is the live node, not a copy.
std::shared_ptr<TMemoryNode> TMemoryPlatform::Lookup(const std::string& path) {
  TMemoryPath p = Resolve(path, CurrentDir);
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
  // The last component need not exist, which is how the creating methods get the folder and the
  // new name in one step. The name is left untouched when the result is nullptr.
  TMemoryPath p = Resolve(fullPath, CurrentDir);
  if (!p.Valid || p.Parts.empty()) return nullptr;
  name = p.Parts.back();
  p.Parts.pop_back();
  p.TrailingSlash = false;
  auto parent = Lookup(p.Full());
  return parent && parent->Dir ? parent : nullptr;
}

void TMemoryPlatform::AddDir(const std::string& path) {
  TMemoryPath p = Resolve(path, CurrentDir);
  if (!p.Valid) throw std::runtime_error("bad path " + path);
  // A set-up call may name a drive that was not added; it then appears with 1 GiB free.
  if (!State->Drives.count(p.Drive)) AddDrive(p.Drive, int64_t{1} << 30);
  auto n = State->Drives[p.Drive].Root;
  for (const auto& part : p.Parts) {
    auto c = n->Child(part);
    if (!c) {
      c = std::make_shared<TMemoryNode>();
      c->Name = part;
      c->Dir = true;
      c->Drive = p.Drive;
      c->Date = State->Now;
      n->AddChild(c);
    } else if (!c->Dir) {
      // Folders made before the obstacle was met stay in the tree.
      throw std::runtime_error("a file is in the way: " + path);
    }
    n = c;
  }
}

void TMemoryPlatform::AddFile(const std::string& path, const std::vector<uint8_t>& bytes,
                              uint32_t attributes) {
  std::string full = ExpandFileName(path);
  // Missing folders are created first, so a single call is enough to place a file deep in a new
  // tree.
  AddDir(ExtractFilePath(full));
  std::string name;
  auto parent = ParentOf(full, name);
  if (!parent) throw std::runtime_error("bad path " + path);
  auto n = parent->Child(name);
  if (n && n->Dir) throw std::runtime_error("a folder is in the way: " + path);
  if (!n) {
    n = std::make_shared<TMemoryNode>();
    n->Name = name;
    n->Drive = UpCaseChar(full[0]);
    parent->AddChild(n);
  }
  // Replaces the content directly in the node, without passing through OpenFile: read-only flags,
  // locks and open handles do not stop it, and the drive's free space keeps the value it was set
  // to.
  n->Data = bytes;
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

std::vector<std::string> TMemoryPlatform::ListFolder(const std::string& path) {
  auto n = Lookup(path);
  if (!n || !n->Dir) throw std::runtime_error("no such folder: " + path);
  std::vector<std::string> r;
  for (const auto& c : n->Children) r.push_back(c->Name);
  return r;
}

// Collects files with their full paths, going down into a folder where its name comes in the
// order. Folders are not listed themselves, so an empty one leaves no trace in the result.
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

void TMemoryPlatform::SetReadError(const std::string& path, bool on) {
  // Built in the same way as the key a stream gets in OpenFile, so spelling and relative paths do
  // not matter. The file need not exist yet.
  std::string key = UpperCase(ExpandFileName(path));
  if (on)
    State->ReadErrors.insert(key);
  else
    State->ReadErrors.erase(key);
}

// Makes later attempts to open, delete or rename the file fail. Streams that are already open are
// not affected, since they do not look at this set.
void TMemoryPlatform::SetLocked(const std::string& path, bool on) {
  std::string key = UpperCase(ExpandFileName(path));
  if (on)
    State->Locked.insert(key);
  else
    State->Locked.erase(key);
}

// Lets a caller check that streams were released. A missing path gives 0, the same as a file
// nobody has open.
int TMemoryPlatform::OpenHandleCount(const std::string& path) {
  auto n = Lookup(path);
  return n ? static_cast<int>(n->Opens.size()) : 0;
}

// --- Folders and files ---

std::string TMemoryPlatform::GetCurrentDir() { return CurrentDir; }

bool TMemoryPlatform::SetCurrentDir(const std::string& path) {
  auto n = Lookup(path);
  if (!n || !n->Dir) return false;
  TMemoryPath p = Resolve(path, CurrentDir);
  p.TrailingSlash = false;
  // Stored as a full path without a trailing backslash, except for a root, so other relative paths
  // can simply be joined to it.
  CurrentDir = p.Full();
  return true;
}

std::string TMemoryPlatform::GetWindowsDir() { return WindowsDir; }

std::string TMemoryPlatform::ExpandFileName(const std::string& path) {
  TMemoryPath p = Resolve(path, CurrentDir);
  return p.Valid ? p.Full() : path;
}

uint32_t TMemoryPlatform::GetFileAttributes(const std::string& path) {
  auto n = Lookup(path);
  if (!n) return faInvalid;
  if (n->Dir) return faDirectory | n->Attributes;
  // A file without stored attributes reports faNormal, so 0 is not returned for an existing file.
  return n->Attributes ? n->Attributes : faNormal;
}

bool TMemoryPlatform::SetFileAttributes(const std::string& path, uint32_t attributes) {
  auto n = Lookup(path);
  if (!n || (n->Dir && n->Name.empty())) return false;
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
  // The folder above must exist already: one level is created per call, and an existing file or
  // folder of that name makes it fail.
  if (!parent || !IsValidName(name) || parent->Child(name)) return false;
  auto c = std::make_shared<TMemoryNode>();
  c->Name = name;
  c->Dir = true;
  c->Drive = parent->Drive;
  c->Date = State->Now;
  parent->AddChild(c);
  return true;
}

bool TMemoryPlatform::RemoveDir(const std::string& path) {
  std::string name;
  auto parent = ParentOf(path, name);
  auto n = parent ? parent->Child(name) : nullptr;
  // A folder goes only when it is empty and not read-only.
  if (!n || !n->Dir || !n->Children.empty() || (n->Attributes & faReadOnly)) return false;
  parent->RemoveChild(n.get());
  return true;
}

bool TMemoryPlatform::DeleteFile(const std::string& path) {
  std::string name;
  auto parent = ParentOf(path, name);
  auto n = parent ? parent->Child(name) : nullptr;
  // An open handle blocks deletion whatever sharing it was opened with. All conditions are checked
  // before space or tree changes.
  if (!n || n->Dir || (n->Attributes & faReadOnly) || !n->Opens.empty() ||
      State->Locked.count(UpperCase(ExpandFileName(path))))
    return false;
  State->Drives[n->Drive].Free += static_cast<int64_t>(n->Data.size());
  parent->RemoveChild(n.get());
  return true;
}

bool TMemoryPlatform::RenameFile(const std::string& from, const std::string& to) {
  std::string fromName, toName;
  auto fromParent = ParentOf(from, fromName);
  auto toParent = ParentOf(to, toName);
  auto n = fromParent ? fromParent->Child(fromName) : nullptr;
  if (!n || !toParent || !IsValidName(toName) || !n->Opens.empty() ||
      State->Locked.count(UpperCase(ExpandFileName(from))))
    return false;
  auto existing = toParent->Child(toName);
  // An existing target is not replaced; the caller has to delete it first. The exception is the
  // node itself, for a change of case.
  if (existing && existing != n) return false;
  if (n->Dir) {
    if (toParent->Drive != n->Drive) return false;
    // A folder cannot move into itself.
    std::string inside = UpperCase(ExcludeTrailingBackslash(ExpandFileName(from))) + "\\";
    if (UpperCase(ExpandFileName(to)).rfind(inside, 0) == 0) return false;
  } else if (toParent->Drive != n->Drive) {
    // Another volume takes a copy of the data: a file that cannot be read does not move there.
    if (State->ReadErrors.count(UpperCase(ExpandFileName(from)))) return false;
    auto& src = State->Drives[n->Drive];
    auto& dst = State->Drives[toParent->Drive];
    int64_t size = static_cast<int64_t>(n->Data.size());
    // The last check that can fail. Nothing has been changed up to here, so a refused move leaves
    // both drives as they were.
    if (dst.Free < size) return false;
    // The node itself moves with its data, date and attributes. Only the accounting and the drive
    // letter change: a 300-byte file takes 300 from the target's free space and gives 300 back to
    // the source.
    dst.Free -= size;
    src.Free += size;
    n->Drive = toParent->Drive;
  }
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
  if (mask.empty() || !dir || !dir->Dir) return r;
  // The root of a drive has no dot entries; other folders list both when the mask matches them, so
  // callers that walk a tree must skip them.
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

// Returns nullptr for any refusal, with no reason given. The tests come first, then the node is
// created or emptied, and the handle is registered last, so a refused call leaves the tree and the
// free space unchanged.
std::unique_ptr<TFileStream> TMemoryPlatform::OpenFile(const std::string& path, TFileAccess access,
                                                       TFileShare share,
                                                       TFileDisposition disposition) {
  std::string name;
  auto parent = ParentOf(path, name);
  if (!parent || !IsValidName(name)) return nullptr;
  TMemoryPath p = Resolve(path, CurrentDir);
  if (p.TrailingSlash) return nullptr;
  std::string key = UpperCase(p.Full());
  uint32_t acc = AccessBits(access), sh = ShareBits(share);
  auto n = parent->Child(name);
  bool create = disposition == TFileDisposition::fdCreateAlways;
  if (n && n->Dir) return nullptr;
  if (!n && !create) return nullptr;
  if (State->Locked.count(key)) return nullptr;
  if (n) {
    // Recreating a read-only file counts as writing, because it would empty the file.
    if ((n->Attributes & faReadOnly) && ((acc & 2u) || create)) return nullptr;
    // An exclusive handle has share 0, so even a reader fails against it: 1 & ~0 is 1. The second
    // half covers the reverse, a new exclusive opening while someone else has the file open.
    for (const auto& o : n->Opens)
      if ((acc & ~o.Share) || (o.Access & ~sh)) return nullptr;
  }
  if (!n) {
    n = std::make_shared<TMemoryNode>();
    n->Name = name;
    n->Drive = parent->Drive;
    parent->AddChild(n);
  }
  if (create) {
    // An existing file is emptied in place: its old size returns to the drive before the data
    // goes, and the node keeps the name as it was first spelled.
    State->Drives[n->Drive].Free += static_cast<int64_t>(n->Data.size());
    n->Data.clear();
    n->Attributes = faArchive;
    n->Date = State->Now;
  }
  uint64_t id = State->NextId++;
  n->Opens.push_back({id, acc, sh});
  return std::make_unique<TMemoryFileStream>(State, n, id, acc, key);
}

std::string TMemoryPlatform::GetDriveLetters() {
  std::string r;
  for (const auto& d : State->Drives) r += d.first;  // the map keeps them in order
  return r;
}

int64_t TMemoryPlatform::DiskFree(int drive) {
  char letter = drive == 0 ? UpCaseChar(CurrentDir[0]) : static_cast<char>('A' + drive - 1);
  // Drives are numbered up to 26 for Z. A number outside the range and a drive that does not exist
  // both give -1, which keeps them apart from a full drive with 0.
  if (drive < 0 || drive > 26) return -1;
  auto it = State->Drives.find(letter);
  return it == State->Drives.end() ? -1 : it->second.Free;
}

// --- Profile files ---

std::string TMemoryPlatform::GetProfileString(const std::string& file, const std::string& section,
                                              const std::string& key,
                                              const std::string& defaultValue, size_t maxChars) {
  // The profile methods make a fresh TProfileFiles for each call and pass it this platform, so
  // that object carries nothing over from one call to the next.
  return TProfileFiles(*this).GetString(file, section, key, defaultValue, maxChars);
}

std::vector<std::string> TMemoryPlatform::GetProfileKeys(const std::string& file,
                                                         const std::string& section) {
  return TProfileFiles(*this).Keys(file, section);
}

std::vector<std::string> TMemoryPlatform::GetProfileSections(const std::string& file) {
  return TProfileFiles(*this).Sections(file);
}

bool TMemoryPlatform::WriteProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
  return TProfileFiles(*this).WriteString(file, section, key, value);
}

bool TMemoryPlatform::DeleteProfileKey(const std::string& file, const std::string& section,
                                       const std::string& key) {
  return TProfileFiles(*this).DeleteKey(file, section, key);
}

bool TMemoryPlatform::EraseProfileSection(const std::string& file, const std::string& section) {
  return TProfileFiles(*this).EraseSection(file, section);
}

// --- Registry ---

std::string TMemoryPlatform::RegPath(TRegRoot root, const std::string& subKey) {
  std::string r = root == TRegRoot::rrLocalMachine ? "HKLM" : "HKCU";
  size_t start = 0;
  while (start <= subKey.size()) {
    size_t sep = subKey.find('\\', start);
    if (sep == std::string::npos) sep = subKey.size();
    if (sep > start) {
      r += '\\';
      r += UpperCase(subKey.substr(start, sep - start));
    }
    start = sep + 1;
  }
  return r;
}

bool TMemoryPlatform::RegCreateKey(TRegRoot root, const std::string& subKey) {
  if (RegCreateKeyFails) return false;
  std::string full = RegPath(root, subKey);
  // Enters each parent as well, as the real registry does. For HKLM\A\B the loop adds HKLM and
  // HKLM\A, and the line after it adds the full key. Indexing leaves keys that exist, and their
  // values, as they are.
  for (size_t sep = full.find('\\'); sep != std::string::npos; sep = full.find('\\', sep + 1))
    Registry[full.substr(0, sep)];
  Registry[full];
  return true;
}

bool TMemoryPlatform::RegKeyExists(TRegRoot root, const std::string& subKey) {
  // Four characters are a bare HKLM or HKCU; a root counts as existing even before anything was
  // written under it.
  return Registry.count(RegPath(root, subKey)) > 0 || RegPath(root, subKey).size() == 4;
}

bool TMemoryPlatform::RegSetString(TRegRoot root, const std::string& subKey,
                                   const std::string& name, const std::string& value) {
  // Simulates a failure for one value name, and does so before the key is created, so the failed
  // call leaves no trace.
  if (!RegSetStringFailsFor.empty() && SameText(name, RegSetStringFailsFor)) return false;
  RegCreateKey(root, subKey);
  // The upper-cased name is the key, so names that differ only in case share one entry; the pair
  // keeps the spelling used last.
  Registry[RegPath(root, subKey)].Values[UpperCase(name)] = {name, value};
  return true;
}

bool TMemoryPlatform::RegGetString(TRegRoot root, const std::string& subKey,
                                   const std::string& name, std::string& value) {
  // Uses find so that a mere read does not create the key. The caller's variable changes only on
  // success.
  auto k = Registry.find(RegPath(root, subKey));
  if (k == Registry.end()) return false;
  auto v = k->second.Values.find(UpperCase(name));
  if (v == k->second.Values.end()) return false;
  value = v->second.second;
  return true;
}

bool TMemoryPlatform::RegDeleteKey(TRegRoot root, const std::string& subKey) {
  std::string full = RegPath(root, subKey);
  auto k = Registry.find(full);
  if (k == Registry.end() || full.size() == 4) return false;
  // Only keys without subkeys go, as with the system call.
  auto next = std::next(k);
  if (next != Registry.end() && next->first.rfind(full + "\\", 0) == 0) return false;
  Registry.erase(k);
  return true;
}

// --- Shell ---

intptr_t TMemoryPlatform::ShellOpen(const std::string& file, const std::string& params,
                                    const std::string& directory, int showCmd) {
  // Nothing is started: the call is recorded for later inspection and the preset result returned.
  Launches.push_back({file, params, directory, showCmd});
  return ShellOpenResult;
}

namespace {

// Writes a small text file standing for the link and records the link under its full path.
class TMemoryShellLink : public TShellLinkWriter {
 public:
  // Keeps a reference to the platform, which must therefore outlive the writer, and its own copy
  // of the link.
  TMemoryShellLink(TMemoryPlatform& os, const TShellLink& link) : Os(os), Link(link) {}
  bool Save(const std::string& linkFile) override {
    std::string full = Os.ExpandFileName(linkFile);
    std::string text = "[Shell Link]\r\nTarget=" + Link.Path + "\r\n";
    // Goes through the platform's own OpenFile, so a missing folder, a lock or a full disk makes
    // saving fail as it would for another file. The link is recorded only after the whole text was
    // written.
    auto s = Os.OpenFile(full, TFileAccess::faWrite, TFileShare::fsExclusive,
                         TFileDisposition::fdCreateAlways);
    if (!s || s->Write(text.data(), static_cast<int32_t>(text.size())) !=
                  static_cast<int32_t>(text.size()))
      return false;
    s.reset();
    // Links is keyed by the path as spelled, so an earlier save in other case would remain as a
    // second entry. The loop stops right after the erase, which makes the iterator invalid.
    for (auto it = Os.Links.begin(); it != Os.Links.end(); ++it)
      if (SameText(it->first, full)) {
        Os.Links.erase(it);
        break;
      }
    Os.Links[full] = Link;
    Os.LinkSaves.push_back(full);
    return true;
  }

 private:
  TMemoryPlatform& Os;
  TShellLink Link;
};

}  // namespace

std::unique_ptr<TShellLinkWriter> TMemoryPlatform::NewShellLink(const TShellLink& link) {
  if (ShellLinkFails) return nullptr;
  // Counts the writers handed out, whether or not they are saved; LinkSaves holds the successful
  // saves.
  ++ShellLinkObjects;
  return std::make_unique<TMemoryShellLink>(*this, link);
}

bool TMemoryPlatform::ReadShellLink(const std::string& linkFile, TShellLink& link) {
  std::string full = ExpandFileName(linkFile);
  // The record alone is not enough: once the link file is deleted, the link counts as gone
  // although Links still has its entry.
  if (!FileExists(full)) return false;
  for (const auto& [name, l] : Links)
    if (SameText(name, full)) {
      link = l;
      return true;
    }
  return false;
}

bool TMemoryPlatform::SetTokenPrivilege(const std::string& privilegeName, bool enable) {
  // Logged before the checks, so refused attempts show up as well. ExitWindows writes to the same
  // log, which makes the order of privilege changes and exit calls visible.
  RestartLog.push_back("privilege " + privilegeName + (enable ? " on" : " off"));
  if (!KnownPrivileges.count(privilegeName) || !AdjustPrivilegeResult) return false;
  if (enable)
    EnabledPrivileges.insert(privilegeName);
  else
    EnabledPrivileges.erase(privilegeName);
  return true;
}

bool TMemoryPlatform::ExitWindows(uint32_t mode) {
  RestartLog.push_back("exit " + std::to_string(mode));
  ExitWindowsCalls.push_back(mode);
  return ExitWindowsResult;
}

// --- Questions ---

void TMemoryPlatform::ExpectMessage(const std::string& text, int answer) {
  // Caption and Flags stay unset, and MessageBox then compares the text alone.
  TQuestion q;
  q.Text = text;
  q.Answer = answer;
  Script.push_back(q);
}

void TMemoryPlatform::ExpectMessage(const std::string& text, const std::string& caption,
                                    uint32_t flags, int answer) {
  TQuestion q;
  q.Text = text;
  q.Caption = caption;
  q.Flags = flags;
  q.Answer = answer;
  Script.push_back(q);
}

// With ok false the query is answered as cancelled, and the caller's value is not touched.
void TMemoryPlatform::ExpectInput(const std::string& prompt, bool ok, const std::string& value) {
  TQuestion q;
  q.Input = true;
  q.Text = prompt;
  q.InputOk = ok;
  q.InputValue = value;
  Script.push_back(q);
}

void TMemoryPlatform::Unasked(const std::string& what) {
  std::string expected = Script.empty() ? "nothing" : "\"" + Script.front().Text + "\"";
  std::string message = "unexpected question " + what + " (expected " + expected + ")";
  // Noted before the throw, so the question can still be found afterwards if the code under way
  // catches the exception. The script is left as it was.
  Unexpected.push_back(what);
  throw EUnexpectedQuestion(message);
}

int TMemoryPlatform::MessageBox(const std::string& text, const std::string& caption,
                                uint32_t flags) {
  std::string what = caption + ": " + text;
  Asked.push_back(what);
  // Unasked throws, so the lines after it can rely on a first entry.
  if (Script.empty()) Unasked(what);
  const TQuestion& q = Script.front();
  if (q.Input || q.Text != text || (q.Caption && *q.Caption != caption) ||
      (q.Flags && *q.Flags != flags))
    Unasked(what + " [flags " + std::to_string(flags) + "]");
  // Copied out first, because q refers to the entry that the next line erases.
  int answer = q.Answer;
  Script.erase(Script.begin());
  return answer;
}

bool TMemoryPlatform::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string& value) {
  std::string what = caption + ": " + prompt;
  Asked.push_back(what);
  // The entry must be an input question with the same prompt; the caption is noted in Asked but
  // not compared.
  if (Script.empty() || !Script.front().Input || Script.front().Text != prompt) Unasked(what);
  TQuestion q = Script.front();
  Script.erase(Script.begin());
  if (q.InputOk) value = q.InputValue;
  return q.InputOk;
}

int TMemoryPlatform::SetScreenCursor(int cursor) {
  // Returns the cursor that was set before, so callers can put it back when they are done.
  int previous = Cursor;
  Cursor = cursor;
  return previous;
}

void TMemoryPlatform::ProcessMessages() {
  // Counted before the handler runs, so a handler that reads the counter finds the current call
  // included.
  ++ProcessMessagesCount;
  if (OnProcessMessages) OnProcessMessages();
}

void TMemoryPlatform::YieldTimeSlice() { ++YieldCount; }

}  // namespace zut
