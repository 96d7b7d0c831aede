// What a setup author should hear about an install.cfg and its payload before shipping disks:
// errors for what makes an installation fail or install nothing, warnings for what the installer
// silently ignores or what is likely a typo. Each finding points at the line of install.cfg (or
// the payload file) it is about. zutset check and zutset build run the same rules.
#pragma once

#include <string>
#include <vector>

#include "config/payload_scan.h"
#include "config/setup_finding.h"

namespace zut {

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
