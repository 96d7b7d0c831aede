#include "wizard/install_plan.h"

#include <utility>

#include "common/sorted_order.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

namespace {

// Folders nested deeper than a payload can be are not listed.
constexpr int kMaxDepth = 64;

// The indexes of keys in the order of their texts, ties by index.
std::vector<size_t> OrderOf(const std::vector<std::string>& keys) {
  return SortedOrder(keys.size(), [&keys](size_t a, size_t b) {
    return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
  });
}

// The first position in order (sorted by keys) whose key is not below upper.
size_t FirstAtLeast(const std::vector<std::string>& keys, const std::vector<size_t>& order,
                    const std::string& upper) {
  size_t lo = 0, hi = order.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (keys[order[mid]] < upper)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

TWorkingFiles::TWorkingFiles(const std::string& workingFolder) : Folder(workingFolder) {
  List(workingFolder, "", 0);
  ByPath = OrderOf(PathUpper);
  ByName = OrderOf(NameUpper);
}

void TWorkingFiles::List(const std::string& folder, const std::string& relative, int depth) {
  std::vector<std::string> subfolders;
  for (const TFindData& e : Platform().FindFiles(folder + "\\*")) {
    if (e.Name == "." || e.Name == "..") continue;
    if (e.Attributes & faDirectory) {
      subfolders.push_back(e.Name);
      continue;
    }
    PathUpper.push_back(UpperCase(relative + e.Name));
    NameUpper.push_back(UpperCase(e.Name));
    Files.push_back({folder + "\\" + e.Name, e.Size});
  }
  if (depth >= kMaxDepth) return;
  // The working folder's own files come first, then its folders in the order of their names.
  for (size_t k : OrderOf(subfolders))
    List(folder + "\\" + subfolders[k], relative + subfolders[k] + "\\", depth + 1);
}

const TWorkingFiles::TFound* TWorkingFiles::Lookup(const std::vector<std::string>& keys,
                                                   const std::vector<size_t>& order,
                                                   const std::string& upper) const {
  const size_t at = FirstAtLeast(keys, order, upper);
  return at < order.size() && keys[order[at]] == upper ? &Files[order[at]] : nullptr;
}

TWorkingFiles::TFound TWorkingFiles::Find(const TFileEntry& entry) const {
  if (const TFound* f = Lookup(PathUpper, ByPath, UpperCase(PayloadPathText(entry.Source))))
    return *f;
  if (const TFound* f = Lookup(NameUpper, ByName, UpperCase(entry.Name))) return *f;
  return {Folder + "\\" + entry.Name, -1};
}

std::vector<std::vector<size_t>> GroupByFolder(const std::vector<std::string>& folderKeys,
                                               const std::vector<std::string>& entryKeys) {
  std::vector<std::string> keys;
  for (const auto& k : folderKeys) keys.push_back(UpperCase(k));
  const std::vector<size_t> order = OrderOf(keys);
  std::vector<std::vector<size_t>> groups(folderKeys.size());
  for (size_t j = 0; j < entryKeys.size(); ++j) {
    const std::string upper = UpperCase(entryKeys[j]);
    for (size_t at = FirstAtLeast(keys, order, upper); at < order.size() && keys[order[at]] == upper;
         ++at)
      groups[order[at]].push_back(j);
  }
  return groups;
}

std::vector<TFileStep> PlanFileSteps(const std::vector<std::string>& folderKeys,
                                     const TStrings& files, const TWorkingFiles& working) {
  std::vector<std::string> keys;
  for (const auto& text : files) keys.push_back(ParseFileEntry(text).Key);
  std::vector<TFileStep> steps;
  const auto groups = GroupByFolder(folderKeys, keys);
  for (size_t i = 0; i < groups.size(); ++i)
    for (size_t j : groups[i]) {
      TFileStep step{i, j, ParseFileEntry(files[j]), {}, true};
      step.Source = working.Find(step.File);
      steps.push_back(std::move(step));
    }
  // The last step of each payload file, found by sorting the steps by the file they copy: the
  // last of each run of one file (in run order) is its last use.
  std::vector<std::string> source;
  for (const auto& step : steps) source.push_back(UpperCase(step.Source.Path));
  const std::vector<size_t> order = OrderOf(source);
  for (size_t k = 0; k + 1 < order.size(); ++k)
    if (source[order[k]] == source[order[k + 1]]) steps[order[k]].LastUse = false;
  return steps;
}

}  // namespace zut
