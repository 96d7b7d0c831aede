// The payload as a set carries it, read from the author's folder; zutset build, check and init
// start from it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/setup_finding.h"

namespace zut {

// The payload as a set carries it: every folder that holds files, its files by bare name and by
// their path relative to the payload folder, and what a set cannot carry (names Windows cannot
// hold).
struct TPayloadFile {
  std::string Path;      // platform path
  std::string Name;      // bare name, as a set before revision 2 stores it
  std::string Relative;  // relative to the payload folder ("de\app.mo"), as revision 2 stores it
  int64_t Size = 0;
};
struct TPayloadFolder {
  std::string Template;  // relative folder (its last part is the payload folder's name) + "\*.*"
  std::vector<TPayloadFile> Files;  // sorted by name, empty files first
};
struct TPayload {
  std::string Root;  // the payload folder's own name
  std::vector<TPayloadFolder> Folders;
  std::set<std::string> Names;  // upper-cased bare names of every file
  // Upper-cased bare name: the relative paths of the files of that name.
  std::map<std::string, std::vector<std::string>> ByName;
  std::set<std::string> Paths;          // upper-cased relative paths of every file
  std::vector<TSetupFinding> Problems;  // errors, each with its Path
  // Whether a set before revision 2 (bare names, one archive per folder) can carry it: no two
  // files share a name, every name is printable ASCII, no folder holds only empty files.
  bool FitsRevision1 = true;
};
TPayload ScanPayload(const std::string& payloadDir);

// What the wizard's licence page will show for this payload: the license.txt at its top (the
// working folder's), or no page.
std::string LicencePageNote(const TPayload& payload);

}  // namespace zut
