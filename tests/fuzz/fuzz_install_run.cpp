// The installation run on arbitrary install.cfg bytes, on the virtual Windows: the configuration
// is read as the installer reads it, the working folder holds the installer and the first files
// the configuration names, and every question is answered (Yes and No in turn). The first byte
// sets the wizard's choices (network install, launch, shortcut check boxes, folder flags).
// The run must end normally, with the wizard closed, or with a zut exception, with the wizard
// open and nothing launched.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "config/setup_config.h"
#include "platform/memory/memory_platform.h"
#include "config/install_entries.h"
#include "wizard/install_run.h"
#include "wizard/journal_store.h"
#include "support/null_install_view.h"

namespace {

using namespace zut;

class TAnsweringPlatform : public TMemoryPlatform {
 public:
  int MessageBox(const std::string&, const std::string&, uint32_t flags) override {
    if ((flags & 0xF) != mbYesNo) return idOK;
    return (++Asked % 2) ? idYes : idNo;
  }
  int Asked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choices = data[0];
  TAnsweringPlatform os;
  TPlatformScope scope(os);
  os.AddDir("C:\\WINDOWS\\Desktop");
  os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
  os.AddFile("C:\\SET\\install.cfg", std::vector<uint8_t>(data + 1, data + size));
  TSetupSettings s;
  s.SourceFolder = "C:\\SET\\";
  s.WorkingFolder = "C:\\WINDOWS\\Temp\\q";
  s.SystemDrive = "C:\\";
  TMainScreenLook look = DesignMainScreenLook();
  TEndChoices end;
  ReadSetupConfig(s, look, end, nullptr);

  os.AddFile(s.WorkingFolder + "\\install.exe", std::string("MZ"));
  os.AddFile(s.WorkingFolder + "\\install.cfg", std::string("[Setup - Main]"));
  int made = 0;
  for (const auto* list : {&s.FileList, &s.WorkStationList})
    for (const auto& e : *list) {
      const std::string name = ParseFileEntry(e).Name;
      if (made >= 16 || name.empty() || name == "." || name == ".." ||
          name.find_first_of("*?\"<>|/") != std::string::npos)
        continue;
      try {
        os.AddFile(s.WorkingFolder + "\\" + name, name);
        ++made;
      } catch (const std::exception&) {
        // A name the virtual file system cannot hold: that file is simply not in the payload.
      }
    }

  TInstallInput in;
  in.HeaderText = look.Setup_Header.Caption;
  in.Destination = (choices & 0x80) ? "" : "C:\\Program Files\\Fuzz";
  in.ProgramFolder = s.ProgramFolder;
  in.NetworkInstall = choices & 1;
  in.LaunchChosen = choices & 2;
  for (const auto& e : s.DesktopList) {
    const TShortcutEntry sc = ParseShortcutEntry(e);
    in.DK.push_back({sc.Name, (choices & 4) != 0});
    in.SM.push_back({sc.Name, (choices & 8) != 0});
  }
  TShortcuts links;
  links.Folder = in.ProgramFolder;
  links.FolderDesktop = choices & 16;
  links.FolderStartMenu = choices & 32;
  os.ShellLinkFails = choices & 64;
  TNullInstallView view;
  const TInstallOutcome outcome = RunInstallation(s, in, view, links);
  const bool failed = outcome.RolledBack;
  if (failed == view.Closed) std::abort();
  if (failed && !os.Launches.empty()) std::abort();
  // A run that failed was undone whole, and a finished one leaves no journal behind.
  if (failed && !outcome.NotUndone.empty()) std::abort();
  if (os.RegKeyExists(TRegRoot::rrLocalMachine, kJournalKey) || os.FileExists(InstallLockFile(s)))
    std::abort();
  return 0;
}
