/*
 * Checks what install.cfg does to the settings, the main screen's look and the end-of-install
 * choices. Apart from the entry-parsing test, each test puts the file's text into an in-memory
 * platform, puts that platform in force with a scope object, runs ReadSetupConfig and compares the
 * filled structs. SourceFolder must be set before the call, since the file is looked for there.
 * Absent or unreadable values must fall back to a default, which for the look is whatever the
 * caller's struct already holds.
 */
#include "config/setup_config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/install_entries.h"
#include "platform/memory/memory_platform.h"

using namespace zut;

namespace {

constexpr char kCfg[] = "C:\\Setup\\install.cfg";

// One run of ReadSetupConfig against a virtual machine whose source folder is C:\Setup\.
struct TRun {
  TSetupSettings Settings;
  // Starts from the design look because the look keys fall back to the values found here; an empty
  // struct would change what the default checks see.
  TMainScreenLook Look = DesignMainScreenLook();
  TEndChoices Choices;
  // Counts calls of the Next callback, so a step taken twice shows up as well as one not taken.
  int NextClicks = 0;
};

// The platform is passed by reference so that a caller can still inspect its files after the run.
// A cfg of nullopt leaves the folder without the file, while an empty string creates a file of
// zero length.
TRun ReadCfg(TMemoryPlatform& os, const std::optional<std::string>& cfg) {
  os.AddDir("C:\\Setup");
  if (cfg) os.AddFile(kCfg, *cfg);
  // ReadSetupConfig gets no platform argument, so this scope must be alive during the call for it
  // to work on os.
  TPlatformScope scope(os);
  TRun r;
  r.Settings.SourceFolder = "C:\\Setup\\";
  // The callback holds a reference to the local r and so is valid only until this function
  // returns.
  ReadSetupConfig(r.Settings, r.Look, r.Choices, [&r] { ++r.NextClicks; });
  return r;
}

TRun ReadCfg(const std::optional<std::string>& cfg) {
  TMemoryPlatform os;
  return ReadCfg(os, cfg);
}

// The lines must carry their own line ends; text placed after them may then open further sections.
std::string MainWith(const std::string& lines) { return "[Setup - Main]\r\n" + lines; }

// Most expected values are literals, so a changed default fails here even if the design look
// changes with it. Only the second header's caption and the notice are compared with the design
// itself.
void ExpectDefaults(const TRun& r) {
  const TSetupSettings& s = r.Settings;
  EXPECT_EQ(s.InstallDisks, 0);
  EXPECT_EQ(s.InstallDir, "");
  EXPECT_EQ(s.IniFileName, "");
  EXPECT_EQ(s.LaunchProgram, "");
  EXPECT_EQ(s.ProgramFolder, "Accessories");
  EXPECT_EQ(s.Version, "");
  EXPECT_EQ(s.Publisher, "");
  EXPECT_EQ(s.BitmapFile, "");
  EXPECT_FALSE(s.AddToProgramFiles);
  EXPECT_TRUE(s.ShowWarningScreen);
  EXPECT_TRUE(s.ShowReboot);
  EXPECT_FALSE(s.WorkStationPrompt);
  EXPECT_TRUE(s.AlignCenter);
  EXPECT_FALSE(s.AlignLeft);
  EXPECT_FALSE(s.AlignRight);
  for (const TStrings* l :
       {&s.DirectoryList, &s.FileList, &s.DesktopList, &s.IniSetupList, &s.WorkStationList})
    EXPECT_TRUE(l->empty());

  const TMainScreenLook design = DesignMainScreenLook();
  EXPECT_EQ(r.Look.Setup_Header.Caption, "ZUT - Tarrow 32Bit");
  EXPECT_EQ(r.Look.Setup_Header.Font.Name, "Impact");
  EXPECT_EQ(r.Look.Setup_Header.Font.Size, 26);
  EXPECT_EQ(r.Look.Setup_Header.Font.Color, clBlack);
  EXPECT_EQ(r.Look.Setup_Header.ShadowColor, clWhite);
  EXPECT_EQ(r.Look.Setup_Header2.Caption, design.Setup_Header2.Caption);
  EXPECT_EQ(r.Look.Setup_Header2.Font.Name, "Times New Roman");
  EXPECT_EQ(r.Look.Setup_Header2.Font.Size, 10);
  EXPECT_EQ(r.Look.Setup_Header2.Font.Color, clBlack);
  EXPECT_EQ(r.Look.Setup_Header2.ShadowColor, clWhite);
  EXPECT_EQ(r.Look.GradientStart, clBlue);
  EXPECT_EQ(r.Look.GradientEnd, clBlack);
  EXPECT_EQ(r.Look.FormColor, clBlue);
  EXPECT_EQ(r.Look.Setup_Notice, design.Setup_Notice);

  // The restart choice visible and checked, launching disabled, the warning page shown.
  EXPECT_TRUE(r.Choices.reboot.Visible);
  EXPECT_TRUE(r.Choices.reboot.Checked);
  EXPECT_FALSE(r.Choices.RadioButton1.Checked);
  EXPECT_FALSE(r.Choices.RadioButton1.Enabled);
  EXPECT_FALSE(r.Choices.RadioButton2.Checked);
  EXPECT_EQ(r.NextClicks, 0);
}

// A linear congruential generator whose arithmetic wraps at 32 bits, so a given seed yields the
// same bytes on each run and a failure can be repeated.
std::string RandomBytes(size_t size, uint32_t seed, bool printable) {
  std::string s(size, '\0');
  for (char& c : s) {
    seed = seed * 1664525 + 1013904223;
    // The top byte is used because the low bits of such a generator repeat with short periods.
    uint8_t b = static_cast<uint8_t>(seed >> 24);
    // In printable mode, multiples of 61 become line breaks and the rest map to codes 32 to 126.
    // For b = 122 the result is a newline; for b = 100 it is 32 + 5 = 37, a percent sign.
    c = static_cast<char>(printable ? (b % 61 == 0 ? '\n' : ' ' + b % 95) : b);
  }
  return s;
}

TEST(ReadSetupConfig, NoFileGivesEveryDefault) { ExpectDefaults(ReadCfg(std::nullopt)); }

TEST(ReadSetupConfig, UnusableFilesGiveEveryDefault) {
  // None of these texts offers a key under a usable [Setup - Main] line: the section is missing,
  // or a zero byte follows its header directly. That last case passes an explicit length because
  // construction from a plain char pointer would stop at the zero.
  const std::string cases[] = {
      "",
      std::string(5000, '\0'),
      RandomBytes(64 * 1024, 1, false),
      RandomBytes(4 * 1024 * 1024, 2, false),  // several MB of noise
      RandomBytes(4 * 1024 * 1024, 3, true),
      "[Other]\r\nHeader=x\r\n",
      "Header=outside any section\r\n[Other]\r\nFolder=elsewhere\r\n",
      std::string("[Setup - Main]\0Header=after a zero\r\n", 37),
  };
  for (const std::string& cfg : cases) {
    // Traces the size instead of the text, which runs to megabytes in some cases.
    SCOPED_TRACE(cfg.size());
    ExpectDefaults(ReadCfg(cfg));
  }
}

TEST(ReadSetupConfig, HugeFileWithAHugeValue) {
  // The line break after the noise makes the section header start its own line. Folder comes after
  // the huge value to show that cutting Header to 1023 characters does not lose the keys behind
  // it.
  std::string cfg = RandomBytes(3 * 1024 * 1024, 4, true) +
                    "\r\n[Setup - Main]\r\nHeader=" + std::string(3 * 1024 * 1024, 'h') +
                    "\r\nFolder=Tools\r\n";
  TRun r = ReadCfg(cfg);
  EXPECT_EQ(r.Look.Setup_Header.Caption, std::string(1023, 'h'));
  EXPECT_EQ(r.Settings.ProgramFolder, "Tools");
}

TEST(ReadSetupConfig, EveryMainKey) {
  TMemoryPlatform os;
  // Each value differs from its default, so a key that is not read fails its check. The exception
  // is Show Warning Screen, which stays at 1 so that no Next step is taken.
  const std::string cfg = MainWith(
      "Install Disks=3\r\n"
      "Install Dir=C:\\Program Files\\App\r\n"
      "INI File=<WINDIR>app.ini\r\n"
      "Launch=<INSTALLDIR>app.exe\r\n"
      "Folder=My App\r\n"
      "Version=2.0 beta\r\n"
      "Publisher=Zut Works\r\n"
      "Add to Program Files=1\r\n"
      "Show Warning Screen=1\r\n"
      "Show Re-Boot=0\r\n"
      "Work Station Prompt=1\r\n"
      "Bitmap File=logo.bmp\r\n"
      "Align Center=0\r\n"
      "Align Left=1\r\n"
      "Align Right=1\r\n"
      "Dither From=$00FF00\r\n"
      "Dither To=0x808080\r\n"
      "Header=My Header\r\n"
      "Header Font Name=Arial\r\n"
      "Header Font Size=30\r\n"
      "Header Font Color=255\r\n"
      "Header Font Shadow=-2147483633\r\n"
      "Header2=Second\r\n"
      "Header2 Font Name=\r\n"
      "Header2 Font Size=12\r\n"
      "Header2 Font Color=$FFFFFF\r\n"
      "Header2 Font Shadow=0\r\n");
  TRun r = ReadCfg(os, cfg);
  const TSetupSettings& s = r.Settings;
  EXPECT_EQ(s.InstallDisks, 3);
  EXPECT_EQ(s.InstallDir, "C:\\Program Files\\App");
  EXPECT_EQ(s.IniFileName, "<WINDIR>app.ini");
  EXPECT_EQ(s.LaunchProgram, "<INSTALLDIR>app.exe");
  EXPECT_EQ(s.ProgramFolder, "My App");
  EXPECT_EQ(s.Version, "2.0 beta");
  EXPECT_EQ(s.Publisher, "Zut Works");
  EXPECT_TRUE(s.AddToProgramFiles);
  EXPECT_TRUE(s.ShowWarningScreen);
  EXPECT_FALSE(s.ShowReboot);
  EXPECT_TRUE(s.WorkStationPrompt);
  EXPECT_EQ(s.BitmapFile, "logo.bmp");
  EXPECT_FALSE(s.AlignCenter);
  EXPECT_TRUE(s.AlignLeft);
  EXPECT_TRUE(s.AlignRight);
  EXPECT_EQ(r.Look.GradientStart, 0x00FF00);
  EXPECT_EQ(r.Look.FormColor, 0x00FF00);  // the form takes the gradient's start colour
  EXPECT_EQ(r.Look.GradientEnd, 0x808080);
  EXPECT_EQ(r.Look.Setup_Header.Caption, "My Header");
  EXPECT_EQ(r.Look.Setup_Header.Font.Name, "Arial");
  EXPECT_EQ(r.Look.Setup_Header.Font.Size, 30);
  EXPECT_EQ(r.Look.Setup_Header.Font.Color, clRed);
  // The decimal in the file is -2147483648 + 15, whose 32-bit pattern is 0x8000000F. The cast is
  // there because that hexadecimal literal is unsigned.
  EXPECT_EQ(r.Look.Setup_Header.ShadowColor, static_cast<TColor>(0x8000000F));
  EXPECT_EQ(r.Look.Setup_Header2.Caption, "Second");
  EXPECT_EQ(r.Look.Setup_Header2.Font.Name, "");  // present but empty: an empty face
  EXPECT_EQ(r.Look.Setup_Header2.Font.Size, 12);
  EXPECT_EQ(r.Look.Setup_Header2.Font.Color, clWhite);
  EXPECT_EQ(r.Look.Setup_Header2.ShadowColor, clBlack);
  EXPECT_EQ(r.Look.Setup_Notice, kNoticeDesignText);
  EXPECT_EQ(r.NextClicks, 0);
  // The file is only read.
  EXPECT_EQ(os.FileText(kCfg), cfg);
}

TEST(ReadSetupConfig, LookKeysDefaultToTheControlsCurrentValues) {
  TMemoryPlatform os;
  // Neither value parses as a number, so the size must stay 17 and the end colour 0x654321; the
  // other look keys are absent.
  os.AddFile(kCfg, MainWith("Header Font Size=big\r\nDither To=clRed\r\n"));
  TPlatformScope scope(os);
  TSetupSettings settings;
  settings.SourceFolder = "C:\\Setup\\";
  TMainScreenLook look;
  look.GradientStart = 0x123456;
  look.GradientEnd = 0x654321;
  // Filled by position: caption, then font name, size and colour, then the shadow colour.
  look.Setup_Header = {"Current", {"Courier", 17, 0x111111}, 0x222222};
  look.Setup_Notice = "current notice";
  TEndChoices choices;
  // A null callback fits here because Show Warning Screen is absent and defaults to on, which
  // calls for no Next step.
  ReadSetupConfig(settings, look, choices, nullptr);  // no Next step wired: nothing to call
  EXPECT_EQ(look.GradientStart, 0x123456);
  // The form colour follows the start colour even when Dither From is absent and the start colour
  // is merely the one already held.
  EXPECT_EQ(look.FormColor, 0x123456);
  EXPECT_EQ(look.GradientEnd, 0x654321);
  EXPECT_EQ(look.Setup_Header.Caption, "Current");
  EXPECT_EQ(look.Setup_Header.Font.Name, "Courier");
  EXPECT_EQ(look.Setup_Header.Font.Size, 17);
  EXPECT_EQ(look.Setup_Header.Font.Color, 0x111111);
  EXPECT_EQ(look.Setup_Header.ShadowColor, 0x222222);
  EXPECT_EQ(look.Setup_Notice, "current notice");
}

// The default applies only when the key is missing. A key that is present with nothing after the
// equals sign gives an empty text, and a value of blanks is trimmed to the same.
TEST(ReadSetupConfig, FolderAbsentVersusEmpty) {
  EXPECT_EQ(ReadCfg(MainWith("Launch=x\r\n")).Settings.ProgramFolder, "Accessories");
  EXPECT_EQ(ReadCfg(MainWith("Folder=\r\n")).Settings.ProgramFolder, "");
  EXPECT_EQ(ReadCfg(MainWith("Folder=   \r\n")).Settings.ProgramFolder, "");
}

TEST(ReadSetupConfig, BooleansAndIntegers) {
  struct TCase {
    const char* Line;
    // A pointer to member, so one loop can check a different setting in each row through the .*
    // operator.
    bool TSetupSettings::*Field;
    bool Expected;
  };
  // Flags are read as integers: zero is false, any other number is true, and text that does not
  // parse gives the flag's own default. Hence "No" leaves the warning screen on and "True" leaves
  // Add to Program Files off. The value is trimmed before parsing, which is why "  7  " counts
  // although the integer rule itself rejects trailing blanks.
  const TCase cases[] = {
      {"Show Warning Screen=No", &TSetupSettings::ShowWarningScreen, true},
      {"Show Warning Screen=0", &TSetupSettings::ShowWarningScreen, false},
      {"Show Warning Screen=", &TSetupSettings::ShowWarningScreen, true},
      {"Show Re-Boot=2", &TSetupSettings::ShowReboot, true},
      {"Show Re-Boot=0", &TSetupSettings::ShowReboot, false},
      {"Show Re-Boot=False", &TSetupSettings::ShowReboot, true},
      {"Add to Program Files=-1", &TSetupSettings::AddToProgramFiles, true},
      {"Add to Program Files=True", &TSetupSettings::AddToProgramFiles, false},
      {"Add to Program Files=Yes", &TSetupSettings::AddToProgramFiles, false},
      {"Work Station Prompt=$1", &TSetupSettings::WorkStationPrompt, true},
      {"Work Station Prompt=0x0", &TSetupSettings::WorkStationPrompt, false},
      {"Align Center=0", &TSetupSettings::AlignCenter, false},
      {"Align Center=1.0", &TSetupSettings::AlignCenter, true},
      {"Align Left=  7  ", &TSetupSettings::AlignLeft, true},
      {"Align Right=99999999999", &TSetupSettings::AlignRight, false},
      {"align right=1", &TSetupSettings::AlignRight, true},  // key names ignore case
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadCfg(MainWith(std::string(c.Line) + "\r\n")).Settings.*c.Field, c.Expected)
        << c.Line;

  // A negative count is passed through without clamping; only text that is no number gives 0.
  EXPECT_EQ(ReadCfg(MainWith("Install Disks=-12\r\n")).Settings.InstallDisks, -12);
  EXPECT_EQ(ReadCfg(MainWith("Install Disks=two\r\n")).Settings.InstallDisks, 0);
}

TEST(ReadSetupConfig, Colours) {
  struct TCase {
    const char* Value;
    TColor Expected;
  };
  // Colours follow the integer rule, with red in the low byte: 255 is red and 16777215, or
  // 0xFFFFFF, is white. Colour names and the # form do not parse, so they leave the design's blue.
  const TCase cases[] = {
      {"0xFF", clRed},
      {"$FF", clRed},
      {"255", clRed},
      {"0x", clBlue},
      {"clRed", clBlue},
      {"", clBlue},
      {"-2147483633", static_cast<TColor>(0x8000000F)},
      {"$8000000F", static_cast<TColor>(0x8000000F)},
      {"16777215", clWhite},
      {"0", clBlack},
      {"#FF0000", clBlue},
  };
  for (const TCase& c : cases) {
    TRun r = ReadCfg(MainWith(std::string("Dither From=") + c.Value + "\r\n"));
    EXPECT_EQ(r.Look.GradientStart, c.Expected) << c.Value;
    EXPECT_EQ(r.Look.FormColor, c.Expected) << c.Value;
  }
}

TEST(ReadSetupConfig, ProfileSyntax) {
  // Section and key names match whatever their case, blanks around key and value are dropped, and
  // the first of two equal keys wins, so the later FOLDER line has no effect.
  TRun r = ReadCfg(
      "; a comment\r\n"
      "[setup - MAIN]\r\n"
      "  folder  =  Spaced Out  \r\n"
      "FOLDER=second one does not count\r\n"
      "Header=first\r\n");
  EXPECT_EQ(r.Settings.ProgramFolder, "Spaced Out");
  EXPECT_EQ(r.Look.Setup_Header.Caption, "first");
}

TEST(ReadSetupConfig, ListSectionsInKeyOrder) {
  // Key names only fix the order, which is that of the file and not alphabetical: z comes before
  // a, and Dir1 before Dir0. The sections themselves may come in any sequence.
  TRun r = ReadCfg(
      "[WorkStation]\r\nz=net1\r\na=net2\r\n"
      "[Directories]\r\nDir1=<INSTALLDIR>\r\nDir0=<INSTALLDIR>Data\r\nx=<INSTALLDIR>\r\n"
      "[Desktop]\r\nd=App~<INSTALLDIR>app.exe\r\n"
      "[INI - Setup]\r\ni1=Section~Key~Value\r\ni2=\r\n"
      "[Files]\r\nf=a.txt~<INSTALLDIR>\r\n");
  const TSetupSettings& s = r.Settings;
  // Repeated values are kept, not merged. The extra parentheses stop the preprocessor from
  // splitting the macro arguments at the commas inside the braces.
  EXPECT_EQ(s.DirectoryList, (TStrings{"<INSTALLDIR>", "<INSTALLDIR>Data", "<INSTALLDIR>"}));
  EXPECT_EQ(s.FileList, (TStrings{"a.txt~<INSTALLDIR>~"}));
  EXPECT_EQ(s.DesktopList, (TStrings{"App~<INSTALLDIR>app.exe"}));
  // A key with an empty value still takes a place in the list.
  EXPECT_EQ(s.IniSetupList, (TStrings{"Section~Key~Value", ""}));
  EXPECT_EQ(s.WorkStationList, (TStrings{"net1", "net2"}));
}

TEST(ReadSetupConfig, OverwriteFlagsByPosition) {
  struct TCase {
    const char* Files;
    const char* Flags;
    TStrings Expected;
  };
  // An entry at zero-based position N looks up "File #N" in the flag section; a nonzero number
  // there appends "~X", anything else just "~". In the second row "one" is at position 0 and takes
  // the flag of File #0, while File #2 matches nothing because there are only two entries. Case
  // and blanks around the key do not matter, but "File #00" and "File#0" are different names and
  // are ignored.
  const TCase cases[] = {
      {"A=one\r\nB=two\r\nC=three\r\n", "File #1=1\r\n", {"one~", "two~X", "three~"}},
      // The number is the position, not anything in the key name.
      {"File #2=one\r\nFile #0=two\r\n", "File #0=1\r\nFile #2=1\r\n", {"one~X", "two~"}},
      {"A=readme.txt~<INSTALLDIR>\r\n", "File #0=0\r\n", {"readme.txt~<INSTALLDIR>~"}},
      {"A=x\r\nB=y\r\n", "File #0=No\r\nFile #1=-1\r\n", {"x~", "y~X"}},
      {"A=x\r\n", "File #00=1\r\nfile #0 = 2\r\n", {"x~X"}},
      {"A=x\r\n", "File #00=1\r\nFile#0=1\r\n", {"x~"}},
      {"A=x\r\n", "", {"x~"}},
  };
  for (const TCase& c : cases) {
    TRun r = ReadCfg(std::string("[Files]\r\n") + c.Files + "[Files - OverWrite]\r\n" + c.Flags);
    EXPECT_EQ(r.Settings.FileList, c.Expected) << c.Files << c.Flags;
  }

  // Two-digit positions are written without leading zeros.
  std::string files = "[Files]\r\n", flags = "[Files - OverWrite]\r\nFile #10=1\r\nFile #01=1\r\n";
  // Twelve entries are needed for position 10 to exist. The flag written as #01 must leave entry 1
  // without its X.
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    files += "k" + n + "=f" + n + "\r\n";
  }
  TRun r = ReadCfg(files + flags);
  // ASSERT ends the test on a wrong size, since the loop below would otherwise index past the end
  // of the list.
  ASSERT_EQ(r.Settings.FileList.size(), 12u);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(r.Settings.FileList[i], "f" + std::to_string(i) + (i == 10 ? "~X" : "~"));
}

TEST(ReadSetupConfig, LongValuesAreCut) {
  // The limit of 1023 characters holds for single keys and list entries alike. A file entry can
  // end up longer than that, because its flag suffix is added after the cut: here 1023 + 1
  // characters.
  const std::string longValue(2000, 'v');
  TRun r =
      ReadCfg("[Setup - Main]\r\nHeader=" + longValue + "\r\nLaunch=" + longValue +
              "\r\n[Directories]\r\nd=" + longValue + "\r\n[Files]\r\nf=" + longValue + "\r\n");
  const std::string cut(1023, 'v');
  EXPECT_EQ(r.Look.Setup_Header.Caption, cut);
  EXPECT_EQ(r.Settings.LaunchProgram, cut);
  EXPECT_EQ(r.Settings.DirectoryList, (TStrings{cut}));
  EXPECT_EQ(r.Settings.FileList, (TStrings{cut + "~"}));  // cut first, then the flag appended
}

TEST(ReadSetupConfig, ThousandsOfKeysBeyondAnyFixedBuffer) {
  // 2000 names of 20 characters: far more than an 8192-byte key buffer would hold.
  std::string desktop = "[Desktop]\r\n", files = "[Files]\r\n";
  TStrings expectedDesktop, expectedFiles;
  // The 2000 names alone come to 40000 characters. Names are numbered in file order, so a dropped
  // or truncated tail shows as a shorter list.
  for (int i = 0; i < 2000; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Shortcut entry %05d", i);
    desktop += std::string(key) + "=v" + std::to_string(i) + "\r\n";
    std::string value = "v";
    value += std::to_string(i);
    expectedDesktop.push_back(std::move(value));
  }
  // These 500 names of 20 characters also exceed 8192. Flagging only position 499 shows that the
  // count of positions holds right up to the last entry.
  for (int i = 0; i < 500; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Installed file %05d", i);
    files += std::string(key) + "=f\r\n";
    expectedFiles.push_back(i == 499 ? "f~X" : "f~");
  }
  TRun r = ReadCfg(desktop + files + "[Files - OverWrite]\r\nFile #499=1\r\n");
  EXPECT_EQ(r.Settings.DesktopList, expectedDesktop);
  EXPECT_EQ(r.Settings.FileList, expectedFiles);
}

TEST(ReadSetupConfig, ListsAreMadeAfresh) {
  TMemoryPlatform os;
  os.AddFile(kCfg, "[Files]\r\na=new\r\n");
  TPlatformScope scope(os);
  TSetupSettings settings;
  settings.SourceFolder = "C:\\Setup\\";
  // Old entries must vanish in both situations: [Files] is in the file and replaces its list,
  // while [Directories] is missing and still has to leave its list empty.
  settings.FileList = {"stale~"};
  settings.DirectoryList = {"stale"};
  TMainScreenLook look = DesignMainScreenLook();
  TEndChoices choices;
  ReadSetupConfig(settings, look, choices, [] {});
  EXPECT_EQ(settings.FileList, (TStrings{"new~"}));
  EXPECT_TRUE(settings.DirectoryList.empty());
}

TEST(ReadSetupConfig, DriveRootSourceFolder) {
  TMemoryPlatform os;
  os.AddDrive('A', 1440 * 1024);
  os.AddFile("A:\\install.cfg", MainWith("Folder=From Floppy\r\n"));
  TPlatformScope scope(os);
  TSetupSettings settings;
  // The backslash belongs to the root's name: on Windows "A:" alone means the current folder of
  // that drive.
  settings.SourceFolder = "A:\\";
  TMainScreenLook look = DesignMainScreenLook();
  TEndChoices choices;
  ReadSetupConfig(settings, look, choices, [] {});
  EXPECT_EQ(settings.ProgramFolder, "From Floppy");
}

TEST(ReadSetupConfig, InitialEndOfInstallChoice) {
  enum TWhich { wLaunch, wReturn, wReboot };
  struct TCase {
    // An empty string writes a "Launch=" line, whereas nullopt writes no line at all; both must
    // end with launching disabled.
    std::optional<std::string> Launch;  // nullopt: key absent
    bool ShowReboot;
    TWhich Checked;
    bool LaunchEnabled;
  };
  // Launching is chosen when Launch is not empty and does not contain "setup." in any mix of case.
  // Otherwise the choice falls to restarting if Show Re-Boot is on, and to returning if it is off.
  // So "mysetup.exe" is turned down because the match may start anywhere, but "setupx.exe" is
  // accepted.
  const TCase cases[] = {
      {"<INSTALLDIR>app.exe", true, wLaunch, true},
      {"<INSTALLDIR>app.exe", false, wLaunch, true},
      {"<INSTALLDIR>setupx.exe", true, wLaunch, true},  // "SETUP" without the dot
      {"<INSTALLDIR>setup", true, wLaunch, true},
      {"", true, wReboot, false},
      {"", false, wReturn, false},
      {std::nullopt, false, wReturn, false},
      {"<INSTALLDIR>setup.exe", true, wReboot, false},
      {"<INSTALLDIR>setup.exe", false, wReturn, false},
      {"<INSTALLDIR>mysetup.exe", true, wReboot, false},
      {"D:\\SETUP.EXE", false, wReturn, false},
      {"<INSTALLDIR>SeTuP.bat", true, wReboot, false},
  };
  for (const TCase& c : cases) {
    std::string lines = std::string("Show Re-Boot=") + (c.ShowReboot ? "1" : "0") + "\r\n";
    if (c.Launch) lines += "Launch=" + *c.Launch + "\r\n";
    TRun r = ReadCfg(MainWith(lines));
    SCOPED_TRACE(c.Launch.value_or("(absent)") + (c.ShowReboot ? " reboot" : " no reboot"));
    // The three checks together require exactly one choice to be checked.
    EXPECT_EQ(r.Choices.RadioButton1.Checked, c.Checked == wLaunch);
    EXPECT_EQ(r.Choices.RadioButton2.Checked, c.Checked == wReturn);
    EXPECT_EQ(r.Choices.reboot.Checked, c.Checked == wReboot);
    EXPECT_EQ(r.Choices.RadioButton1.Enabled, c.LaunchEnabled);
    // Visibility depends on Show Re-Boot alone, so the restart choice stays visible even when
    // launching is the one checked.
    EXPECT_EQ(r.Choices.reboot.Visible, c.ShowReboot);
  }
}

TEST(ReadSetupConfig, CreditLine) {
  struct TCase {
    const char* Lines;
    bool Credit;
  };
  // The word may stand anywhere in either header and in any case, and finding it in both changes
  // nothing further. It must be unbroken within one header: the fifth row has only pieces with a
  // blank inside, so the notice keeps its design text.
  const TCase cases[] = {
      {"Header=Presented by Veltrano Events\r\n", true},
      {"Header2=by VELTRANO\r\n", true},
      {"Header=x\r\nHeader2=veltrano\r\n", true},
      {"Header=veltrano\r\nHeader2=veltrano\r\n", true},
      {"Header=Veltran o\r\nHeader2=Velt rano\r\n", false},
      {"Header=My App\r\n", false},
  };
  for (const TCase& c : cases) {
    TRun r = ReadCfg(MainWith(c.Lines));
    EXPECT_EQ(r.Look.Setup_Notice, c.Credit ? kCreditLine : kNoticeDesignText) << c.Lines;
  }
}

TEST(ReadSetupConfig, WarningScreenOffTakesOneNextStep) {
  struct TCase {
    const char* Lines;
    int NextClicks;
  };
  // Only a value that parses to zero skips the warning page, in whichever notation, and it takes
  // exactly one step. "No" and an empty value fall back to on, so the callback is not called.
  const TCase cases[] = {
      {"Show Warning Screen=0\r\n", 1}, {"Show Warning Screen=$0\r\n", 1},
      {"Show Warning Screen=1\r\n", 0}, {"Show Warning Screen=No\r\n", 0},
      {"Show Warning Screen=\r\n", 0},  {"", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadCfg(MainWith(c.Lines)).NextClicks, c.NextClicks);
}

}  // namespace

// The file part of a [Files] or [WorkStation] source: "/" separates as "\\" and ":" do.
TEST(InstallEntries, FileEntriesTakeTheNameAfterAnySeparator) {
  // The name is what follows the last separator before the tilde, whichever kind it is: "a/b\c"
  // and "a\b/c" both give "c", and leading parent steps are dropped. The part after the tilde
  // becomes Key, with its angle brackets.
  const std::pair<const char*, const char*> cases[] = {
      {"readme.txt~<INSTALLDIR>", "readme.txt"},
      {"docs\\manual.txt~<SUBDOCS>", "manual.txt"},
      {"../victim/precious.txt~<INSTALLDIR>", "precious.txt"},
      {"..\\..\\x~<INSTALLDIR>", "x"},
      {"a/b\\c~<INSTALLDIR>", "c"},
      {"a\\b/c~<INSTALLDIR>", "c"},
      {"C:x.txt~<INSTALLDIR>", "x.txt"},
  };
  for (const auto& [entry, name] : cases) {
    const TFileEntry f = ParseFileEntry(entry);
    EXPECT_EQ(f.Name, name) << entry;
    // Only the docs row starts with a "d", so the first letter is enough to tell which key to
    // expect.
    EXPECT_EQ(f.Key, entry[0] == 'd' ? "<SUBDOCS>" : "<INSTALLDIR>") << entry;
  }
}

// The same configuration in UTF-8 (with and without the byte-order mark) and, for what that code
// page holds, in Windows-1252: every text arrives as the same UTF-8.
TEST(SetupConfigTest, ReadsUtf8AndAnsiFilesAlike) {
  // The bytes are written as hex escapes so that the test does not depend on the encoding of this
  // source file.
  const std::string body =
      "Install Dir=Caf\xC3\xA9 \xCE\x95\xCE\xBB\xD0\x9A\xD0\xB8\\\xE6\x97\xA5\xE6\x9C\xAC\r\n"
      "Folder=\xE6\x97\xA5\xE6\x9C\xAC\r\nHeader=\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9"
      "\xCE\xBA\xCE\xAC\r\n[Files]\r\nF=\xD0\xBA\xD0\xB8.txt~<INSTALLDIR>\r\n";
  // The mark stands directly before the section header. If it were left in the text, that line
  // would not begin with a bracket and the main keys would go unread.
  for (const std::string& cfg : {std::string("\xEF\xBB\xBF") + MainWith(body), MainWith(body)}) {
    const TRun r = ReadCfg(cfg);
    EXPECT_EQ(r.Settings.InstallDir, "Caf\xC3\xA9 \xCE\x95\xCE\xBB\xD0\x9A\xD0\xB8\\\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(r.Settings.ProgramFolder, "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(r.Look.Setup_Header.Caption,
              "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");
    EXPECT_EQ(r.Settings.FileList, std::vector<std::string>{"\xD0\xBA\xD0\xB8.txt~<INSTALLDIR>~"});
  }
  // A lone E9 followed by a space is not valid UTF-8, so this text can only be read through the
  // code page. There E9 becomes the two bytes C3 A9, and 80, the euro sign in Windows-1252,
  // becomes the three bytes E2 82 AC.
  const TRun ansi = ReadCfg(MainWith("Install Dir=Caf\xE9 \x80\r\nHeader=Gr\xFC\xDF\r\n"));
  EXPECT_EQ(ansi.Settings.InstallDir, "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(ansi.Look.Setup_Header.Caption, "Gr\xC3\xBC\xC3\x9F");
}
