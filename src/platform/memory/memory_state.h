// The virtual Windows' own state, shared by the files of this folder: the folder tree of each
// drive, free space, injected faults and path resolution. Not part of the platform interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"

namespace zut {

constexpr uint32_t kStoredAttributes = faReadOnly | faHidden | faSysFile | faArchive;
constexpr int32_t kDefaultNow =
    (18 << 25) | (1 << 21) | (1 << 16) | (12 << 11);  // 1998-01-01 12:00

struct TMemoryNode {
  std::string Name;
  bool Dir = false;
  uint32_t Attributes = 0;
  std::vector<uint8_t> Data;
  int32_t Date = 0;
  char Drive = 'C';
  // The access-control list: the form it holds, whether as entries of its own (protected) or
  // as what its folder passed on when it was made; and its owner.
  TProtection Protection = TProtection::prInherited;
  bool OwnEntries = false;
  std::string Owner;
  std::vector<std::shared_ptr<TMemoryNode>> Children;  // sorted by upper-cased name
  struct TOpen {
    uint64_t Id;
    uint32_t Access, Share;
  };
  std::vector<TOpen> Opens;

  std::shared_ptr<TMemoryNode> Child(const std::string& name) const {
    for (const auto& c : Children)
      if (SameText(c->Name, name)) return c;
    return nullptr;
  }
  void AddChild(std::shared_ptr<TMemoryNode> c) {
    std::string key = UpperCase(c->Name);
    auto at = std::find_if(Children.begin(), Children.end(),
                           [&](const auto& x) { return UpperCase(x->Name) > key; });
    Children.insert(at, std::move(c));
  }
  void RemoveChild(const TMemoryNode* c) {
    Children.erase(std::remove_if(Children.begin(), Children.end(),
                                  [&](const auto& x) { return x.get() == c; }),
                   Children.end());
  }
};

struct TMemoryState {
  struct TDrive {
    int64_t Free = 0;
    std::shared_ptr<TMemoryNode> Root;
  };
  std::map<char, TDrive> Drives;
  std::set<std::string> ReadErrors, Locked;  // upper-cased full paths
  int32_t Now = kDefaultNow;
  uint64_t NextId = 1;
  int64_t IoPoints = 0, FailingIoPoint = 0;
  std::string Account = "Admin";  // the running account, owner of what it makes
  // Counts an I/O point; true when it is the one that fails.
  bool IoFails() { return ++IoPoints == FailingIoPoint; }
};

// A new entry for a folder (not yet added to it): on the folder's drive, with what the folder
// passes on, owned by the running account, dated now.
std::shared_ptr<TMemoryNode> NewMemoryNode(const TMemoryNode& folder, const std::string& name,
                                           bool dir, const TMemoryState& state);

// A resolved absolute path: drive letter and components.
struct TMemoryPath {
  char Drive = 0;
  std::vector<std::string> Parts;
  bool TrailingSlash = false;
  bool Valid = false;
  std::string Full() const {
    std::string r(1, Drive);
    r += ":\\";
    for (size_t i = 0; i < Parts.size(); ++i) r += (i ? "\\" : "") + Parts[i];
    if (TrailingSlash && !Parts.empty()) r += "\\";
    return r;
  }
};

// A path made absolute against the current directory ("." and ".." resolved); Valid is false for
// an empty or UNC path or a bad drive letter.
TMemoryPath ResolveMemoryPath(const std::string& path, const std::string& currentDir);

// A name a folder entry may have.
bool IsValidMemoryName(const std::string& name);

}  // namespace zut
