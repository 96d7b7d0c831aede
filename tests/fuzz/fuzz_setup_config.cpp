// install.cfg as outside input: the profile reader and ReadSetupConfig on arbitrary bytes, then
// every list entry through the run's entry parsers. Reading never fails, so any exception, or a
// FileList entry without its "~"/"~X" ending, is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/setup_config.h"
#include "platform/memory/memory_platform.h"
#include "config/install_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zut;
  TMemoryPlatform os;
  TPlatformScope scope(os);
  os.AddFile("C:\\SET\\install.cfg", std::vector<uint8_t>(data, data + size));
  TSetupSettings s;
  s.SourceFolder = "C:\\SET\\";
  TMainScreenLook look = DesignMainScreenLook();
  TEndChoices choices;
  int nexts = 0;
  ReadSetupConfig(s, look, choices, [&] { ++nexts; });
  if (nexts > 1) std::abort();
  for (const auto& e : s.FileList) {
    if (e.size() < 1 || e.size() > 1023 + 2 || e.back() == '\0') std::abort();
    const bool flagged = e.size() >= 2 && e.compare(e.size() - 2, 2, "~X") == 0;
    if (!flagged && e.back() != '~') std::abort();
    ParseFileEntry(e);
  }
  for (const auto& e : s.WorkStationList) ParseFileEntry(e);
  for (const auto& e : s.DirectoryList) {
    const TDirectoryEntry d = ParseDirectoryEntry(e);
    ResolveDirectory(d, {"C:\\WINDOWS", "C:\\", "C:\\Program Files\\X"});
  }
  for (const auto& e : s.DesktopList) ParseShortcutEntry(e);
  for (const auto& e : s.IniSetupList) {
    const TIniEntry i = ParseIniEntry(e);
    if (!i.Value.Key.empty() && i.Value.Key.back() != '>') std::abort();
  }
  return 0;
}
