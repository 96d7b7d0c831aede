// What a setup author should hear about an install.cfg and its payload before shipping disks:
// errors for what makes an installation fail or install nothing, warnings for what the installer
// silently ignores or what is likely a typo. Each finding points at the line of install.cfg (or
// the payload file) it is about. zutset check and zutset build run the same rules.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zut {

struct TSetupFinding {
  bool Error = false;
  int Line = 0;  // 1-based line of install.cfg; 0 when the finding is about something absent
  std::string Message;
  std::string Path;  // the payload file or folder it is about (platform path); empty: install.cfg
};

// The keys of [Setup - Main] that the installer reads, in the order it reads them.
enum class TSetupValueType { svString, svInteger, svBoolean, svColour };
struct TSetupKeyRule {
  const char* Key;
  TSetupValueType Type;
  const char* Default;  // as it would be written in install.cfg
  const char* Help;     // what it does, in one line
};
const std::vector<TSetupKeyRule>& SetupMainKeys();
// Every section the installer, the uninstaller or the set's integrity record reads.
const std::vector<std::string>& KnownSetupSections();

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
  std::set<std::string> Names;          // upper-cased bare names of every file
  // Upper-cased bare name: the relative paths of the files of that name.
  std::map<std::string, std::vector<std::string>> ByName;
  std::set<std::string> Paths;          // upper-cased relative paths of every file
  std::vector<TSetupFinding> Problems;  // errors, each with its Path
  // Whether a set before revision 2 (bare names, one archive per folder) can carry it: no two
  // files share a name, every name is printable ASCII, no folder holds only empty files.
  bool FitsRevision1 = true;
};
TPayload ScanPayload(const std::string& payloadDir);

// Where [Setup - Main] Setup Icon points: an absolute path as it stands, a relative one against
// the folder of install.cfg (configPath, a platform path).
std::string SetupIconPath(const std::string& configPath, const std::string& value);

// Checks the configuration (platform path) against the payload; the payload's problems come
// first, then the configuration's findings in line order (the ones without a line first).
std::vector<TSetupFinding> CheckSetupConfig(const std::string& configPath, const TPayload& payload);

// "FILE:LINE: error: MESSAGE" (or "FILE: warning: MESSAGE" without a line).
std::string FormatFinding(const std::string& shownFile, const TSetupFinding& f);

// The nearest of names to word (letter case and blanks ignored), or empty when none is close
// enough to be a likely typo.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace zut
