// The installation run's plan, decided once before the run: each [Directories] entry's folder,
// the entries of the lists grouped by the folder their key names (a key matching two folders
// counts for both), each file entry's payload file below the working folder, and the step at
// which each payload file is used for the last time. One pass over each list, so a run of
// 10,000 files costs ten times one of 1,000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/install_entries.h"
#include "config/setup_config.h"

namespace zut {

// The payload's files as the preparation expanded them below the working folder, listed once.
// A revision-2 set keeps the payload's folders there; older sets put every file directly in it.
class TWorkingFiles {
 public:
  TWorkingFiles() = default;
  // Lists workingFolder and its folders (each folder once).
  explicit TWorkingFiles(const std::string& workingFolder);

  struct TFound {
    std::string Path;   // below the working folder; for a file that is not there, where it would be
    int64_t Size = -1;  // -1: not there
  };
  // The payload file of an entry: its source as a path in the payload when a file lies there
  // (a bare name: a file of the working folder itself), else the file of its bare name in any
  // folder (the first in the listing's order).
  TFound Find(const TFileEntry& entry) const;

 private:
  std::string Folder;
  std::vector<TFound> Files;
  // Per file its upper-cased path below the working folder and its upper-cased bare name, and
  // the files' indexes sorted by each (ties in the listing's order).
  std::vector<std::string> PathUpper, NameUpper;
  std::vector<size_t> ByPath, ByName;
  void List(const std::string& folder, const std::string& relative, int depth);
  const TFound* Lookup(const std::vector<std::string>& keys, const std::vector<size_t>& order,
                       const std::string& upper) const;
};

// One file entry at one folder, in the order the run copies them (folder by folder, entries in
// list order within a folder).
struct TFileStep {
  size_t Folder = 0;  // index into the [Directories] entries
  size_t Entry = 0;   // index into the active list
  TFileEntry File;
  TWorkingFiles::TFound Source;
  bool LastUse = true;  // no later step copies the same payload file: its working copy may move
};

// The entries of a list whose key names each folder: Groups[i] holds the indexes (in list order)
// of the entries whose key is the key of folder i, compared in capitals.
std::vector<std::vector<size_t>> GroupByFolder(const std::vector<std::string>& folderKeys,
                                               const std::vector<std::string>& entryKeys);

// The run's file steps of files (the active list) for the folders whose keys are folderKeys.
std::vector<TFileStep> PlanFileSteps(const std::vector<std::string>& folderKeys,
                                     const TStrings& files, const TWorkingFiles& working);

}  // namespace zut
