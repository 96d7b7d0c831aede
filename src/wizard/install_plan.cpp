#include "wizard/install_plan.h"

#include <algorithm>
#include <utility>

#include "common/sorted_order.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

namespace {

// Folders nested deeper than a payload can be are not listed.
constexpr int kMaxDepth = 64;

template <typename T>
const T* FindUpper(const std::vector<T>& sorted, const std::string& upper) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), upper,
                                   [](const T& a, const std::string& k) { return a.Upper < k; });
  return it != sorted.end() && it->Upper == upper ? &*it : nullptr;
}

}  // namespace

TWorkingFiles::TWorkingFiles(const std::string& workingFolder) : Folder(workingFolder) {
  std::vector<std::pair<std::string, std::string>> names;  // (relative path, bare name)
  List(workingFolder, "", 0, names);
  std::vector<TFile> byPath, byName;
  for (size_t i = 0; i < names.size(); ++i) {
    byPath.push_back({UpperCase(names[i].first), i});
    byName.push_back({UpperCase(names[i].second), i});
  }
  const auto sorted = [](std::vector<TFile>& v) {
    std::vector<TFile> out;
    out.reserve(v.size());
    // Ties keep the listing's order: the working folder's own files come first.
    for (size_t k : SortedOrder(v.size(), [&v](size_t a, size_t b) {
           return v[a].Upper != v[b].Upper ? v[a].Upper < v[b].Upper : v[a].Index < v[b].Index;
         }))
      out.push_back(std::move(v[k]));
    return out;
  };
  ByPath = sorted(byPath);
  ByName = sorted(byName);
}

void TWorkingFiles::List(const std::string& folder, const std::string& relative, int depth,
                         std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<std::string> subfolders;
  for (const TFindData& e : Platform().FindFiles(folder + "\\*")) {
    if (e.Name == "." || e.Name == "..") continue;
    if (e.Attributes & faDirectory) {
      subfolders.push_back(e.Name);
      continue;
    }
    names.emplace_back(relative + e.Name, e.Name);
    Files.push_back({folder + "\\" + e.Name, e.Size});
  }
  if (depth >= kMaxDepth) return;
  std::sort(subfolders.begin(), subfolders.end());
  for (const auto& s : subfolders) List(folder + "\\" + s, relative + s + "\\", depth + 1, names);
}

TWorkingFiles::TFound TWorkingFiles::Find(const TFileEntry& entry) const {
  if (const TFile* f = FindUpper(ByPath, UpperCase(PayloadPathText(entry.Source))))
    return Files[f->Index];
  if (const TFile* f = FindUpper(ByName, UpperCase(entry.Name))) return Files[f->Index];
  return {Folder + "\\" + entry.Name, -1};
}

std::vector<std::vector<size_t>> GroupByFolder(const std::vector<std::string>& folderKeys,
                                               const std::vector<std::string>& entryKeys) {
  struct TKey {
    std::string Upper;
    size_t Folder;
  };
  std::vector<TKey> keys;
  for (size_t i = 0; i < folderKeys.size(); ++i) keys.push_back({UpperCase(folderKeys[i]), i});
  std::vector<TKey> sorted;
  for (size_t k : SortedOrder(keys.size(), [&keys](size_t a, size_t b) {
         return keys[a].Upper != keys[b].Upper ? keys[a].Upper < keys[b].Upper
                                               : keys[a].Folder < keys[b].Folder;
       }))
    sorted.push_back(std::move(keys[k]));
  std::vector<std::vector<size_t>> groups(folderKeys.size());
  for (size_t j = 0; j < entryKeys.size(); ++j) {
    const std::string upper = UpperCase(entryKeys[j]);
    auto it = std::lower_bound(sorted.begin(), sorted.end(), upper,
                               [](const TKey& a, const std::string& k) { return a.Upper < k; });
    for (; it != sorted.end() && it->Upper == upper; ++it) groups[it->Folder].push_back(j);
  }
  return groups;
}

std::vector<TFileStep> PlanFileSteps(const std::vector<std::string>& folderKeys,
                                     const TStrings& files, const TWorkingFiles& working) {
  std::vector<TFileEntry> parsed;
  std::vector<std::string> keys;
  parsed.reserve(files.size());
  for (const auto& text : files) {
    parsed.push_back(ParseFileEntry(text));
    keys.push_back(parsed.back().Key);
  }
  std::vector<TFileStep> steps;
  const auto groups = GroupByFolder(folderKeys, keys);
  for (size_t i = 0; i < groups.size(); ++i)
    for (size_t j : groups[i]) steps.push_back({i, j, parsed[j], working.Find(parsed[j]), true});
  // The last step of each payload file, found by sorting the steps by the file they copy: the
  // last of each run of one file (in run order) is its last use.
  std::vector<std::string> source(steps.size());
  for (size_t k = 0; k < steps.size(); ++k) source[k] = UpperCase(steps[k].Source.Path);
  const std::vector<size_t> order = SortedOrder(steps.size(), [&source](size_t a, size_t b) {
    return source[a] != source[b] ? source[a] < source[b] : a < b;
  });
  for (size_t k = 0; k + 1 < order.size(); ++k)
    if (source[order[k]] == source[order[k + 1]]) steps[order[k]].LastUse = false;
  return steps;
}

}  // namespace zut
