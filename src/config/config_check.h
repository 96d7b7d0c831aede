// What a setup author should hear about an install.cfg and its payload before shipping disks:
// errors for what makes an installation fail, warnings for what the installer silently ignores
// or what is likely a mistake. Each finding points at the line of install.cfg it is about.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace zut {

struct TSetupFinding {
  bool Error = false;
  int Line = 0;  // 1-based line of install.cfg; 0 when the finding is about something absent
  std::string Message;
};

// Upper-cased bare names of every file below a payload folder (platform path).
std::set<std::string> PayloadNames(const std::string& payloadDir);

// Checks the configuration (platform path) against the payload's bare names (upper-cased).
// Findings come in line order, the ones without a line first.
std::vector<TSetupFinding> CheckSetupConfig(const std::string& configPath,
                                            const std::set<std::string>& payloadNames);

// "FILE:LINE: error: MESSAGE" (or "FILE: warning: MESSAGE" without a line).
std::string FormatFinding(const std::string& shownFile, const TSetupFinding& f);

}  // namespace zut
