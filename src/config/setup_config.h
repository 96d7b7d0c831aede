// install.cfg: the profile value rules, SetupSettings, and ReadSetupConfig, which fills the
// settings and applies the look and the initial end-of-install choice to the forms' controls.
#pragma once

#include <cstdint>
#include "common/event.h"
#include <string>
#include <vector>

#include "forms/control_state.h"

namespace zut {

using TStrings = std::vector<std::string>;

struct TSetupSettings {
  int32_t InstallDisks = 0;
  std::string SourceFolder;   // ends in a backslash
  std::string WorkingFolder;  // never ends in a backslash
  std::string SystemDrive;    // such as C:\ (three characters)
  std::string LaunchProgram;
  std::string BitmapFile;
  TStrings DirectoryList;
  TStrings FileList;  // every entry ends in "~X" or "~"
  TStrings DesktopList;
  TStrings IniSetupList;
  TStrings WorkStationList;
  std::string ProgramFolder;
  std::string InstallDir;
  std::string IniFileName;
  // The program's version and maker for Windows' list of installed programs (empty: not set).
  std::string Version;
  std::string Publisher;
  bool AddToProgramFiles = false;
  bool WorkStationPrompt = false;
  bool AlignCenter = false;
  bool AlignRight = false;
  bool AlignLeft = false;
  bool ShowWarningScreen = false;
  bool ShowReboot = false;
};

// Colours in the GUI library's numbering: 0x00BBGGRR, or 0x80000000 + a system colour index.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clBlue = 0xFF0000, clRed = 0x0000FF;

struct TFontLook {
  std::string Name;
  int32_t Size = 0;  // points
  TColor Color = clBlack;
};

// A label with a drop shadow.
struct TShadowLabelLook {
  std::string Caption;
  TFontLook Font;
  TColor ShadowColor = clWhite;
};

// What install.cfg may change on the main screen. The caller passes the controls' current
// (design) values in; absent keys leave them unchanged.
struct TMainScreenLook {
  TColor FormColor = clBlack;
  TColor GradientStart = clBlue;  // "Dither From": top
  TColor GradientEnd = clBlack;   // "Dither To": bottom
  TShadowLabelLook Setup_Header;
  TShadowLabelLook Setup_Header2;
  std::string Setup_Notice;  // the bottom label's text
};

// The fixed credit line that replaces the default notice (see ReadSetupConfig).
extern const char* const kCreditLine;

// Profile value rules.
// Decimal with optional sign (32-bit range), "$" hexadecimal bit pattern, "0x"/"0X" when longer
// than two characters; leading blanks skipped; anything else gives the default.
int32_t ProfileStrToIntDef(const std::string& text, int32_t defaultValue);

// Reads settings.SourceFolder + "install.cfg" (a missing file reads as an empty one) into
// settings, applies the look keys to look and the initial choices to choices, and calls nextClick
// once when the warning screen is switched off. Never fails.
void ReadSetupConfig(TSetupSettings& settings, TMainScreenLook& look, TEndChoices& choices,
                     const TEvent<void()>& nextClick);

class TConfigFile;  // platform/profile_text.h

// Reading single values with the profile rules above from one of the programs' own files
// (install.cfg, uninstall.cfg: UTF-8 or ANSI, platform/profile_text.h). Strings are cut to 1023
// characters; integers and Booleans fall back to their default on an absent, empty or malformed
// value; a Boolean is any non-zero number.
std::string ProfileReadString(const TConfigFile& file, const std::string& section,
                              const std::string& key, const std::string& defaultValue);
int32_t ProfileReadInteger(const TConfigFile& file, const std::string& section,
                           const std::string& key, int32_t defaultValue);
bool ProfileReadBool(const TConfigFile& file, const std::string& section, const std::string& key,
                     bool defaultValue);

// The main screen's design texts: the second header and the bottom notice.
extern const char* const kHeader2DesignText;
extern const char* const kNoticeDesignText;

// The main screen's design look (what an absent key leaves in place): gradient blue to black,
// "ZUT - Tarrow 32Bit" in Impact 26 points, the second header in Times New Roman 10 points, both
// black with a white shadow, and the form's colour set to the gradient's start.
TMainScreenLook DesignMainScreenLook();

// True when Install Dir is a full path (a drive's folder "X:\..." or a network share "\\..."),
// which the wizard takes as it is rather than below the system drive.
bool IsFullInstallDir(const std::string& dir);

}  // namespace zut
