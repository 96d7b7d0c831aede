/*
 * Reads install.cfg into the settings, the main screen's look and the end-of-install choice, and
 * supplies the design values a look can start from. Numbers pass through one chain:
 * ProfileReadString fetches the text, ProfileReadInteger has ProfileStrToIntDef parse it, and
 * ProfileReadBool compares the result with zero. ReadSetupConfig builds on these readers. Its
 * caller must set SourceFolder and fill the look first, because the look's present values serve as
 * defaults.
 */
#include "config/setup_config.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace zut {

const char* const kCreditLine = "ZUT Setup - written and maintained by the ZUT Setup developers";
const char* const kHeader2DesignText = "Setup program by the ZUT Setup developers";
const char* const kNoticeDesignText = "Installation made with ZUT Setup";

namespace {

constexpr size_t kMaxValueChars = 1023;

const char kMainSection[] = "Setup - Main";
const char kOverWriteSection[] = "Files - OverWrite";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t ProfileStrToIntDef(const std::string& text, int32_t defaultValue) {
  std::string_view s = text;
  bool hex = false;
  // "0x" / "0X" stands for "$" only when something follows it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // Blanks are skipped only in the other branch, so " $1F" gives 31, while " 0x1F" is read as
    // decimal, stops at the x and gives the default.
    s.remove_prefix(2);
    hex = true;
  } else {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    if (!s.empty() && s.front() == '$') {
      s.remove_prefix(1);
      hex = true;
    }
  }

  if (hex) {
    // A bit pattern of up to 32 bits, no sign: $FFFFFFFF is -1.
    if (s.empty()) return defaultValue;
    uint64_t v = 0;
    for (char c : s) {
      int d = HexDigit(c);
      if (d < 0) return defaultValue;
      v = v * 16 + static_cast<uint64_t>(d);
      // Checking after each digit keeps v within 32 bits, so the next multiplication by 16 cannot
      // overflow 64 bits however long the text is. Leading zeros do no harm.
      if (v > 0xFFFFFFFFull) return defaultValue;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return defaultValue;
  // The loop lets a magnitude of 2147483648 through because "-2147483648" is valid; without a
  // minus sign the same digits are refused after the loop.
  constexpr uint64_t kLimit = 0x80000000ull;  // magnitude of INT32_MIN
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return defaultValue;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > kLimit) return defaultValue;
  }
  // Negated in 64 bits, since 2147483648 does not fit a positive int32_t.
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(v));
  if (v == kLimit) return defaultValue;
  return static_cast<int32_t>(v);
}

std::string ProfileReadString(const TConfigFile& file, const std::string& section,
                              const std::string& key, const std::string& defaultValue) {
  return file.GetString(section, key, defaultValue, kMaxValueChars);
}

int32_t ProfileReadInteger(const TConfigFile& file, const std::string& section,
                           const std::string& key, int32_t defaultValue) {
  // The empty default makes an absent key look like an empty value, and the parser answers both
  // with defaultValue.
  return ProfileStrToIntDef(ProfileReadString(file, section, key, ""), defaultValue);
}

bool ProfileReadBool(const TConfigFile& file, const std::string& section, const std::string& key,
                     bool defaultValue) {
  // Words are not numbers, so "yes" or "true" gives the default, whereas "2" and "-1" both count
  // as true.
  return ProfileReadInteger(file, section, key, defaultValue ? 1 : 0) != 0;
}

TMainScreenLook DesignMainScreenLook() {
  TMainScreenLook look;
  look.GradientStart = clBlue;
  look.GradientEnd = clBlack;
  look.FormColor = look.GradientStart;
  look.Setup_Header = {"ZUT - Tarrow 32Bit", {"Impact", 26, clBlack}, clWhite};
  look.Setup_Header2 = {kHeader2DesignText, {"Times New Roman", 10, clBlack}, clWhite};
  look.Setup_Notice = kNoticeDesignText;
  return look;
}

namespace {

// Reads one list section: its values in the order of their keys; the key names are discarded.
TStrings ReadListSection(const TConfigFile& file, const std::string& section) {
  // Values are added without filtering, so an empty one still takes its place. The "File #"
  // numbering in ReadSetupConfig depends on these positions.
  TStrings values;
  for (const std::string& key : file.Keys(section))
    values.push_back(ProfileReadString(file, section, key, ""));
  return values;
}

// The prefix selects the keys, as in "Header2 Font Size". Each field is its own default, so an
// absent or malformed number leaves that part of the label alone.
void ReadFont(const TConfigFile& file, const std::string& prefix, TShadowLabelLook& label) {
  label.Font.Name = ProfileReadString(file, kMainSection, prefix + " Font Name", label.Font.Name);
  label.Font.Size = ProfileReadInteger(file, kMainSection, prefix + " Font Size", label.Font.Size);
  label.Font.Color =
      ProfileReadInteger(file, kMainSection, prefix + " Font Color", label.Font.Color);
  label.ShadowColor =
      ProfileReadInteger(file, kMainSection, prefix + " Font Shadow", label.ShadowColor);
}

// Only the text is upper-cased; a needle with lower-case letters would never match.
bool ContainsUpper(const std::string& text, std::string_view upperNeedle) {
  return UpperCase(text).find(upperNeedle) != std::string::npos;
}

}  // namespace

void ReadSetupConfig(TSetupSettings& settings, TMainScreenLook& look, TEndChoices& choices,
                     const TEvent<void()>& nextClick) {
  // A missing file reads as an empty one, so every key takes its default.
  const TConfigFile file(settings.SourceFolder + "install.cfg");
  auto readString = [&](const char* key, const std::string& def) {
    return ProfileReadString(file, kMainSection, key, def);
  };
  auto readInteger = [&](const char* key, int32_t def) {
    return ProfileReadInteger(file, kMainSection, key, def);
  };
  auto readBool = [&](const char* key, bool def) {
    return ProfileReadBool(file, kMainSection, key, def);
  };

  settings.DirectoryList.clear();
  settings.FileList.clear();
  settings.DesktopList.clear();
  settings.IniSetupList.clear();
  settings.WorkStationList.clear();

  // These defaults replace whatever the settings held. An absent key turns on the warning screen,
  // the reboot choice and centring, although TSetupSettings itself starts with all three false.
  settings.InstallDisks = readInteger("Install Disks", 0);
  settings.InstallDir = readString("Install Dir", "");
  settings.IniFileName = readString("INI File", "");
  settings.LaunchProgram = readString("Launch", "");
  settings.ProgramFolder = readString("Folder", "Accessories");
  settings.Version = readString("Version", "");
  settings.Publisher = readString("Publisher", "");
  settings.AddToProgramFiles = readBool("Add to Program Files", false);
  settings.ShowWarningScreen = readBool("Show Warning Screen", true);
  settings.ShowReboot = readBool("Show Re-Boot", true);
  settings.WorkStationPrompt = readBool("Work Station Prompt", false);
  settings.BitmapFile = readString("Bitmap File", "");
  settings.AlignCenter = readBool("Align Center", true);
  settings.AlignLeft = readBool("Align Left", false);
  settings.AlignRight = readBool("Align Right", false);

  // The look keys default to what the controls hold now.
  look.GradientStart = readInteger("Dither From", look.GradientStart);
  look.GradientEnd = readInteger("Dither To", look.GradientEnd);
  look.Setup_Header.Caption = readString("Header", look.Setup_Header.Caption);
  ReadFont(file, "Header", look.Setup_Header);
  look.Setup_Header2.Caption = readString("Header2", look.Setup_Header2.Caption);
  ReadFont(file, "Header2", look.Setup_Header2);

  settings.DirectoryList = ReadListSection(file, "Directories");
  settings.FileList = ReadListSection(file, "Files");
  // Each file carries its overwrite flag by position: File #0, File #1, ... whatever its key.
  for (size_t n = 0; n < settings.FileList.size(); ++n) {
    // For the third entry, n is 2 and the key is "File #2"; a value of 1 turns
    // "app.exe~<INSTALLDIR>" into "app.exe~<INSTALLDIR>~X". The "~" is added even without the
    // flag, so that ParseFileEntry finds an empty last field instead of a missing one.
    bool ask = ProfileReadBool(file, kOverWriteSection, "File #" + DecimalText(n), false);
    settings.FileList[n] += ask ? "~X" : "~";
  }
  settings.DesktopList = ReadListSection(file, "Desktop");
  settings.IniSetupList = ReadListSection(file, "INI - Setup");
  settings.WorkStationList = ReadListSection(file, "WorkStation");

  // Must follow the reading of "Dither From", so that the form's colour matches the gradient's
  // top; the colour the caller passed in is overwritten either way.
  look.FormColor = look.GradientStart;

  choices.reboot.Visible = settings.ShowReboot;
  // A chained setup program is always started by the installation run, so launching is not a
  // choice then.
  if (!settings.LaunchProgram.empty() && !ContainsUpper(settings.LaunchProgram, "SETUP.")) {
    choices.Check(choices.RadioButton1);
  } else {
    choices.Check(choices.RadioButton2);
    choices.RadioButton1.Enabled = false;
    // Check clears the whole group, so this takes the mark away from RadioButton2; returning to
    // Windows stays the choice only when the reboot button is hidden.
    if (settings.ShowReboot) choices.Check(choices.reboot);
  }

  // Runs after both captions are read, so text from install.cfg counts as well as the caller's.
  // Without a match the notice stays as passed in.
  if (ContainsUpper(look.Setup_Header.Caption, "VELTRANO") ||
      ContainsUpper(look.Setup_Header2.Caption, "VELTRANO"))
    look.Setup_Notice = kCreditLine;

  // Comes last so that the handler finds the settings, look and choices complete. An empty event
  // is skipped.
  if (!settings.ShowWarningScreen && nextClick) nextClick();
}

// "C:\" passes, but "C:" and "C:Tools" do not. The size test guards the indexing, and compare
// looks at no more characters than exist, so an empty string is simply false.
bool IsFullInstallDir(const std::string& dir) {
  return (dir.size() >= 3 && dir[1] == ':' && dir[2] == '\\') || dir.compare(0, 2, "\\\\") == 0;
}

}  // namespace zut
