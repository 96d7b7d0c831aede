// The switches of install.exe and uninstaller.exe. A switch starts with "/" or "-" and is matched
// in any case; a value may be quoted ("/LOG=C:\my log.txt" or /LOG="C:\my log.txt"). "/D=" is last
// on the line and takes the rest of it, blanks included, as the install folder (the convention
// installers share). A switch given twice counts once; for a value, the last one counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zut {

// Which switches a program accepts.
enum TSwitch : uint32_t {
  swSilent = 1,          // /S
  swLog = 2,             // /LOG=file
  swNoRestart = 4,       // /NORESTART
  swHelp = 8,            // /?
  swInstallFolder = 16,  // /D=folder
  // The first word that is not a switch starts a text that runs to the end of the line
  // (the uninstaller's registered name); without this, such a word is an error.
  swTrailingText = 32,
};

struct TCommandLine {
  bool Silent = false;
  bool NoRestart = false;
  bool Help = false;
  std::string LogFile;
  std::string InstallFolder;
  std::string TrailingText;
  // Empty when the line is good; else what is wrong with it, for the log and the help box.
  std::string Error;
};

// Parses the arguments (the command line without the program's name). After an error the rest
// is still read, so that the log file and the silent switch are known where they were given.
TCommandLine ParseCommandLine(std::string_view arguments, uint32_t accepted);

}  // namespace zut
