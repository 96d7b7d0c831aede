/*
 * Reports what is wrong or doubtful in an install.cfg when it is set against a scan of its
 * payload. CheckSetupConfig takes over the payload's own problems and then runs a TChecker, which
 * loads the list sections, lets the checks append to one shared list of findings, and sorts that
 * list by line. The sections have to be loaded before the first check, because directory keys,
 * shortcut targets and overwrite flags are judged against them. A finding does not stop the checks
 * after it. The key and section tables also supply the spelling suggestions, and config_start.cpp
 * writes a starting configuration from the key table.
 */
#include "config/config_check.h"

#include <algorithm>

#include "common/text.h"
#include "config/install_entries.h"
#include "config/setup_config.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

// List and Main pass the same limit, so a long value is cut at the same length whether it comes
// from a list section or from [Setup - Main].
constexpr size_t kMaxValueChars = 1023;
constexpr char kUnknownKeyNote[] =
    "; zutset build stops on it (--allow-unknown-keys builds anyway)";

// Reduces a name to what counts when spellings are compared: upper case, without blanks, tabs,
// hyphens and underscores. "Show Re-Boot" and "show_reboot" both become SHOWREBOOT, so their
// distance is 0.
std::string NameKey(const std::string& s) {
  std::string k;
  for (char c : UpperCase(s))
    if (c != ' ' && c != '\t' && c != '-' && c != '_') k += c;
  return k;
}

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table instead of all of it. FOLDR against FOLDER gives 1. An empty a leaves the
// first row untouched, so the result is the length of b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value for j - 1, which the single row has already overwritten by
    // the time column j needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is replaced, since it becomes the diagonal of the next column.
      const size_t up = row[j];
      // The three candidates are dropping a letter of a, adding a letter of b, and pairing the two
      // letters, which costs nothing when they are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Colour names an author may write where the installer wants a number.
struct TColourName {
  const char* Name;
  int32_t Value;
};
// Names are lower-case because CheckNumber lower-cases the author's word before comparing. Values
// have blue in the high byte and red in the low one, so red is 0x0000FF and blue is 0xFF0000.
constexpr TColourName kColourNames[] = {
    {"black", 0x000000},  {"maroon", 0x000080}, {"green", 0x008000},   {"olive", 0x008080},
    {"navy", 0x800000},   {"purple", 0x800080}, {"teal", 0x808000},    {"gray", 0x808080},
    {"grey", 0x808080},   {"silver", 0xC0C0C0}, {"red", 0x0000FF},     {"lime", 0x00FF00},
    {"yellow", 0x00FFFF}, {"blue", 0xFF0000},   {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},
    {"white", 0xFFFFFF},
};

const char* TypeName(TSetupValueType t) {
  switch (t) {
    case TSetupValueType::svInteger:
      return "a number";
    case TSetupValueType::svBoolean:
      return "a Boolean (1 yes, 0 no)";
    case TSetupValueType::svColour:
      return "a colour number (0x00BBGGRR)";
    default:
      return "text";
  }
}

// One value of a list section with the line it stands on.
struct TListValue {
  std::string Key, Value;
  int Line = 0;
};

// Holds the state of one pass over one configuration. Run is meant to be called once per object:
// Findings is never cleared, so a second call would report everything twice. The payload is held
// by reference and must outlive the checker.
class TChecker {
 public:
  TChecker(const std::string& config, const TPayload& payload)
      : Config(config), Text(Config.Text()), Payload(payload) {}

  std::vector<TSetupFinding> Run() {
    // These five lists come first because the checks below read them as members. KeyKnown in
    // particular builds its set from Directories at its first call and keeps it.
    Directories = List("Directories");
    Files = List("Files");
    WorkStation = List("WorkStation");
    Desktop = List("Desktop");
    Ini = List("INI - Setup");
    CheckDirectories();
    CheckFileList("Files", Files, false);
    CheckFileList("WorkStation", WorkStation, true);
    CheckShortcuts();
    CheckIni();
    CheckLaunch();
    CheckBitmap();
    CheckSetupIcon();
    CheckInstallDir();
    CheckSections();
    CheckMainKeys();
    CheckOverWriteFlags();
    CheckInstallsSomething();
    std::stable_sort(
        Findings.begin(), Findings.end(),
        [](const TSetupFinding& a, const TSetupFinding& b) { return a.Line < b.Line; });
    return Findings;
  }

 private:
  // The file is read once; every value comes from its text, as the profile functions read it.
  std::vector<TListValue> List(const char* section) {
    std::vector<TListValue> r;
    for (auto& e : Text.Entries(section, kMaxValueChars))
      r.push_back({std::move(e.Key), std::move(e.Value), e.Line});
    return r;
  }
  // A missing key and an empty value both come back as the empty string, so callers treat them
  // alike. Callers that need to know whether the key is there go through Text.Keys instead.
  std::string Main(const char* key) {
    std::string value;
    if (!Text.GetString("Setup - Main", key, value)) return "";
    return ProfileValueOut(value, kMaxValueChars);
  }
  int MainLine(const char* key) { return Text.LineOf("Setup - Main", key); }

  void Add(bool error, int line, std::string message) {
    Findings.push_back({error, line, std::move(message), {}});
  }
  // A key its section does not have: the installer ignores it, zutset build stops on it.
  void AddUnknownKey(int line, const std::string& message) {
    // Stays a warning but also sets the finding's last field, which Add leaves at its default, so
    // this kind can be told apart from other warnings without reading the message.
    Findings.push_back({false, line, message + kUnknownKeyNote, {}, true});
  }
  // Builds the start of a message by quoting the entry, for example "[Files]
  // File1=app.exe~<INSTALLDIR>: ".
  static std::string Entry(const char* section, const TListValue& v) {
    return "[" + std::string(section) + "] " + v.Key + "=" + v.Value + ": ";
  }

  // Compares without regard to letter case, by upper-casing both the stored keys and the one asked
  // for. With no [Directories] entries the set stays empty and no key is known.
  bool KeyKnown(const std::string& key) {
    if (DirectoryKeys.empty())
      for (const auto& d : Directories)
        DirectoryKeys.insert(UpperCase(ParseDirectoryEntry(d.Value).Key));
    return DirectoryKeys.count(UpperCase(key)) != 0;
  }
  void CheckKey(const char* section, const TListValue& v, const std::string& key,
                const char* what) {
    if (!KeyKnown(key))
      Add(false, v.Line,
          Entry(section, v) + what + " key \"" + key +
              "\" matches no [Directories] entry: the installer skips this entry");
  }
  // Reports just the exact text "x", the near miss that looks right to an author. Other values,
  // including an empty flag, pass without a finding.
  void CheckFlag(const char* section, const TListValue& v, const std::string& flag,
                 const char* what) {
    if (flag == "x")
      Add(false, v.Line,
          Entry(section, v) + "the " + what + " flag is a lower-case x; only \"X\" counts");
  }
  // Looks up a bare file name in any payload folder, so callers strip the folder part first where
  // the value may have one.
  bool InPayload(const std::string& name) const {
    return Payload.Names.count(UpperCase(name)) != 0;
  }
  // The payload file an entry's source names (TFileEntry): its path relative to the payload
  // folder (a file of the payload folder itself by its bare name), else the one payload file
  // of its bare name in any folder.
  void CheckSource(const char* section, const TListValue& v, const TFileEntry& f) {
    const bool path = f.Source.find_first_of("\\/") != std::string::npos;
    // An exact path settles the matter before bare names are looked at. With readme.txt both at
    // the top and in docs, the source "readme.txt" means the top one and is not reported as
    // ambiguous.
    if (Payload.Paths.count(UpperCase(PayloadPathText(f.Source)))) return;
    const auto named = Payload.ByName.find(UpperCase(f.Name));
    if (f.Name.empty() || named == Payload.ByName.end()) {
      Add(true, v.Line, Entry(section, v) + "\"" + f.Source + "\" is not in the payload");
      return;
    }
    // More than one path under this name is an error, as nothing tells which file is meant;
    // paths[0] and paths[1] exist because of the size test.
    const std::vector<std::string>& paths = named->second;
    if (paths.size() > 1) {
      Add(true, v.Line,
          Entry(section, v) + "\"" + f.Source + "\" could be any of " + DecimalText(paths.size()) +
              " payload files (" + paths[0] + ", " + paths[1] + (paths.size() > 2 ? ", ..." : "") +
              "): name the one meant by its path in the payload, such as " + paths[0]);
      return;
    }
    // Exactly one file has this name. A bare name therefore resolves silently, while a written
    // path that led nowhere earns a warning: "bin\app.exe" still finds a lone "lib\app.exe".
    if (path)
      Add(false, v.Line,
          Entry(section, v) + "no payload file lies at \"" + f.Source +
              "\"; the installer takes the payload's only " + f.Name + ", " + paths[0]);
  }
  // A file entry of either list installs name into the folder of key.
  bool Installed(const std::string& key, const std::string& name) const {
    // Either list will do, since a shortcut target may come from the normal or the network
    // install.
    for (const auto* list : {&Files, &WorkStation})
      for (const auto& v : *list) {
        const TFileEntry f = ParseFileEntry(v.Value);
        if (SameText(f.Key, key) && SameText(f.Name, name)) return true;
      }
    return false;
  }

  void CheckDirectories() {
    bool install = false;
    for (const auto& d : Directories)
      install = install || ClassifyDirectoryKey(ParseDirectoryEntry(d.Value).Key) ==
                               TDirectoryKind::dkInstallDir;
    if (!install)
      Add(true, Text.LineOf("Directories"),
          "[Directories] has no <INSTALLDIR> entry: the installer has no install folder and "
          "installs nothing");
  }

  // The parameter flagged is set for [WorkStation], whose entries carry their ask flag themselves.
  // For [Files] the flags stand in [Files - OverWrite] and are checked by CheckOverWriteFlags.
  void CheckFileList(const char* section, const std::vector<TListValue>& list, bool flagged) {
    for (const auto& v : list) {
      const TFileEntry f = ParseFileEntry(v.Value);
      CheckSource(section, v, f);
      CheckKey(section, v, f.Key, "directory");
      if (flagged) CheckFlag(section, v, f.AskFlag, "ask");
    }
  }

  void CheckShortcuts() {
    for (const auto& v : Desktop) {
      const TShortcutEntry s = ParseShortcutEntry(v.Value);
      CheckKey("Desktop", v, s.Target.Key, "target");
      CheckFlag("Desktop", v, s.DesktopFlag, "desktop");
      CheckFlag("Desktop", v, s.StartMenuFlag, "Start Menu");
      // An unknown key has already been reported by CheckKey, so the target is looked up just for
      // known ones; otherwise one mistake would give two warnings.
      if (KeyKnown(s.Target.Key) && !Installed(s.Target.Key, s.Target.FilePart))
        Add(false, v.Line,
            Entry("Desktop", v) + "the target \"" + s.Target.FilePart +
                "\" is not installed by any [Files] or [WorkStation] entry into " + s.Target.Key);
    }
  }

  void CheckIni() {
    for (const auto& v : Ini) CheckKey("INI - Setup", v, ParseIniEntry(v.Value).Value.Key, "value");
    // The finding points at the first INI entry because the key that is missing or empty may have
    // no line of its own.
    if (!Ini.empty() && Main("INI File").empty())
      Add(true, Ini.front().Line,
          "[INI - Setup] has entries but [Setup - Main] names no \"INI File\": writing them fails");
  }

  // Tells three cases apart: a value that starts with a directory key, whose file must be in the
  // payload; a known key that is misplaced or differently cased, which gets a warning; and
  // anything else, which is left alone because it may name a program outside the payload.
  void CheckLaunch() {
    const std::string launch = Main("Launch");
    if (launch.empty()) return;
    // The run puts a folder in place of a directory key only at the very front.
    for (const auto& d : Directories) {
      const std::string key = ParseDirectoryEntry(d.Value).Key;
      // This comparison respects letter case, unlike KeyKnown below. With the key <INSTALLDIR>,
      // the value "<INSTALLDIR>app.exe" matches and leaves "app.exe" as the name, while
      // "<installdir>app.exe" does not match here.
      if (key.empty() || launch.compare(0, key.size(), key) != 0) continue;
      const std::string name = launch.substr(key.size());
      if (!InPayload(ExtractFileName(name)))
        Add(true, MainLine("Launch"),
            "[Setup - Main] Launch=" + launch + ": \"" + name + "\" is not in the payload");
      // The first entry whose key matches decides, so later entries cannot add a second finding.
      return;
    }
    const TKeyedField k = SplitKeyedField(launch);
    if (!k.Key.empty() && KeyKnown(k.Key))
      Add(false, MainLine("Launch"),
          "[Setup - Main] Launch=" + launch +
              ": a directory key only counts at the very front (letter case included); this "
              "program is launched as written");
  }

  // The wizard puts Install Dir below the system drive (and its Program Files folder), unless
  // it is a full path, which it takes as it is.
  void CheckInstallDir() {
    const std::string dir = Main("Install Dir");
    if (IsFullInstallDir(dir)) return;
    // Reached for values that are not full paths. A colon or a leading backslash still suggests
    // that the author had a drive or its root in mind.
    if (dir.find(':') != std::string::npos || (!dir.empty() && dir[0] == '\\'))
      Add(false, MainLine("Install Dir"),
          "[Setup - Main] Install Dir=" + dir +
              ": the destination is the system drive (and \"Program Files\" with Add to "
              "Program Files) followed by this text; give a folder name or a relative path");
  }

  void CheckBitmap() {
    const std::string bitmap = Main("Bitmap File");
    if (bitmap.empty()) return;
    const std::string name = ExtractFileName(bitmap);
    // The dot is searched in the bare name, so one in a folder name does not count as the start of
    // an extension. A name without a dot gives an empty extension and is reported as an error.
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : UpperCase(name.substr(dot + 1));
    if (ext != "BMP" && ext != "ICO" && ext != "WMF" && ext != "EMF")
      Add(true, MainLine("Bitmap File"),
          "[Setup - Main] Bitmap File=" + bitmap +
              ": the installer shows only .bmp, .ico, .wmf and .emf pictures (the preparation "
              "fails on this one)");
    // Not an else branch: a picture of the wrong type that is also absent gets both findings, an
    // error and a warning.
    if (!InPayload(name))
      Add(false, MainLine("Bitmap File"),
          "[Setup - Main] Bitmap File=" + bitmap + ": \"" + name +
              "\" is not in the payload; no picture is shown");
  }

  // The builder gives the setup program this icon: it must be there and be an icon file.
  void CheckSetupIcon() {
    // The icon is looked for on disk through SetupIconPath and not in the payload, because the
    // builder uses it and it need not be installed.
    const std::string value = Main("Setup Icon");
    if (value.empty()) return;
    const std::string path = SetupIconPath(Config.Path(), value);
    const std::string where = "[Setup - Main] Setup Icon=" + value + ": ";
    auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                 TFileDisposition::fdOpenExisting);
    if (!f) {
      Add(true, MainLine("Setup Icon"),
          where + "no such file (relative paths start at install.cfg's folder)");
      return;
    }
    uint8_t head[6] = {};
    // An icon file starts with three little-endian 16-bit words: a reserved 0, the type 1 and the
    // number of images, which must not be 0. The bytes 00 00 01 00 03 00 pass, and a cursor file
    // with type 2 fails. A file shorter than six bytes fails on the read count. The images
    // themselves are not examined.
    if (f->Read(head, sizeof head) != sizeof head || head[0] || head[1] || head[2] != 1 ||
        head[3] || !(head[4] | head[5]))
      Add(true, MainLine("Setup Icon"), where + "not an icon (.ico) file");
  }

  // The result carries its own leading blank, so callers can append it directly; it is empty when
  // no name is near enough.
  static std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
    const std::string near = NearestName(word, names);
    return near.empty() ? "" : " (did you mean \"" + near + "\"?)";
  }

  void CheckSections() {
    const auto& known = KnownSetupSections();
    for (const auto& section : Text.Sections()) {
      if (std::any_of(known.begin(), known.end(),
                      [&](const std::string& k) { return SameText(k, section); }))
        continue;
      // Uses Add and not AddUnknownKey, so an unknown section is not marked or worded as something
      // that stops the build.
      Add(false, Text.LineOf(section),
          "unknown section [" + section + "]: the installer ignores it" +
              DidYouMean(section, known));
    }
  }

  void CheckMainKeys() {
    std::vector<std::string> names;
    for (const auto& rule : SetupMainKeys()) names.push_back(rule.Key);
    // Walks the keys that are written in the file, so a key left out, for which the default
    // applies, gives no finding.
    for (const auto& key : Text.Keys("Setup - Main")) {
      const auto& rules = SetupMainKeys();
      const auto rule = std::find_if(rules.begin(), rules.end(),
                                     [&](const TSetupKeyRule& r) { return SameText(r.Key, key); });
      const int line = Text.LineOf("Setup - Main", key);
      if (rule == rules.end()) {
        AddUnknownKey(line, "[Setup - Main] unknown key \"" + key + "\": the installer ignores it" +
                                DidYouMean(key, names));
        continue;
      }
      if (rule->Type != TSetupValueType::svString)
        CheckNumber(line, "[Setup - Main] " + key, Main(rule->Key), *rule);
    }
  }

  // The installer reads these with the profile integer rules; anything else gives the default.
  void CheckNumber(int line, const std::string& where, const std::string& value,
                   const TSetupKeyRule& rule) {
    // Parses twice with different defaults. A real number gives the same result both times, as
    // "12" gives 12 and 12, while text that cannot be parsed gives 0 and then 1. One default alone
    // could not be told from a genuine value equal to it.
    if (ProfileStrToIntDef(value, 0) == ProfileStrToIntDef(value, 1)) return;
    std::string hint;
    if (rule.Type == TSetupValueType::svColour) {
      std::string word = LowerCase(value);
      // Drops a leading "cl" so that both spellings are found: "clRed" becomes "red", and the hint
      // says "clRed is 255". No name in the table starts with these letters itself.
      if (word.rfind("cl", 0) == 0) word.erase(0, 2);
      for (const auto& c : kColourNames)
        if (word == c.Name) hint = "; " + value + " is " + DecimalText(c.Value);
    }
    Add(true, line,
        where + "=" + value + ": not " + TypeName(rule.Type) +
            "; the installer reads the default " + rule.Default + " instead" + hint);
  }

  // Flags count by position in [Files]: File #0 is the first entry.
  void CheckOverWriteFlags() {
    // CheckNumber reads just the type and the default of a rule, so the key and help text can stay
    // empty.
    const TSetupKeyRule flag{"", TSetupValueType::svBoolean, "0", ""};
    for (const auto& key : Text.Keys("Files - OverWrite")) {
      const int line = Text.LineOf("Files - OverWrite", key);
      const std::string upper = UpperCase(key);
      // Accepts "File #" in any letter case followed by one to five digits, without leading zeros
      // except for a lone 0. "File #10" passes; "File #02" and "File #" do not. Five digits at
      // most also keep std::stoul within range, and the length test comes before upper[6] is read.
      const bool named = upper.rfind("FILE #", 0) == 0 && upper.size() > 6 && upper.size() < 12 &&
                         upper.find_first_not_of("0123456789", 6) == std::string::npos &&
                         (upper.size() == 7 || upper[6] != '0');
      // A badly formed name gets the first index past the end, so one test catches both it and a
      // number that is too high. With three files, "File #2" goes on to the value check and "File
      // #3" is reported.
      const size_t n = named ? std::stoul(upper.substr(6)) : Files.size();
      if (n >= Files.size()) {
        const std::string message = "[Files - OverWrite] " + key +
                                    ": matches no [Files] entry (the flags are named "
                                    "File #0 for the first entry, File #1 for the second, ...)";
        // A well-formed number without an entry is a plain warning, while a name of the wrong form
        // counts as an unknown key, which stops a build.
        if (named)
          Add(false, line, message);
        else
          AddUnknownKey(line, message);
        continue;
      }
      std::string value;
      Text.GetString("Files - OverWrite", key, value);
      CheckNumber(line, "[Files - OverWrite] " + key, value, flag);
    }
  }

  void CheckInstallsSomething() {
    // One entry in either list is enough; whether its file exists is a matter for CheckSource.
    if (!Files.empty() || !WorkStation.empty()) return;
    Add(true, Text.LineOf("Files"),
        "[Files] lists no file (nor does [WorkStation]): the installation would install nothing");
  }

  // Must stay declared before Text: members are initialised in declaration order, and Text is
  // bound to what Config holds.
  const TConfigFile Config;
  const TProfileText& Text;
  const TPayload& Payload;
  std::vector<TListValue> Directories, Files, WorkStation, Desktop, Ini;
  std::set<std::string> DirectoryKeys;  // upper-cased, made at the first look-up
  std::vector<TSetupFinding> Findings;
};

}  // namespace

// The table serves both the checks here and StartingSetupConfig, which writes the rows in this
// order. That function capitalises the first letter of the help text and adds the full stop, so
// help is never empty and has no final stop. It also matches some keys by exact spelling, so
// renaming one here means changing it there too.
const std::vector<TSetupKeyRule>& SetupMainKeys() {
  using T = TSetupValueType;
  // Built at the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<TSetupKeyRule> rules = {
      {"Install Disks", T::svInteger, "0", "read and ignored by the installer"},
      {"Install Dir", T::svString, "",
       "destination folder: the system drive (and Program Files with Add to Program Files) "
       "followed by this relative path; the user may change it"},
      {"INI File", T::svString, "",
       "the INI file (in the Windows folder) that receives the [INI - Setup] entries"},
      {"Launch", T::svString, "",
       "program offered to start after the installation, such as <INSTALLDIR>app.exe; a name "
       "holding SETUP. is always started"},
      {"Folder", T::svString, "Accessories",
       "Start Menu program folder of the shortcuts; empty skips the shortcut page"},
      {"Version", T::svString, "",
       "version shown in Windows' list of installed programs (DisplayVersion); empty: none"},
      {"Publisher", T::svString, "",
       "maker shown in Windows' list of installed programs (Publisher); empty: none"},
      {"Setup Icon", T::svString, "",
       "icon (.ico, relative to install.cfg's folder) that the setup program shows; empty: "
       "the installer's own"},
      {"Add to Program Files", T::svBoolean, "0",
       "1 puts Install Dir below the Program Files folder"},
      {"Show Warning Screen", T::svBoolean, "1", "1 shows the warning page first, 0 skips it"},
      {"Show Re-Boot", T::svBoolean, "1", "1 offers to restart Windows at the end"},
      {"Work Station Prompt", T::svBoolean, "0",
       "1 offers the network install ([WorkStation] instead of [Files])"},
      {"Bitmap File", T::svString, "",
       "picture from the payload shown on the main screen (.bmp, .ico, .wmf or .emf)"},
      {"Align Center", T::svBoolean, "1", "1 centres the headers"},
      {"Align Left", T::svBoolean, "0", "1 puts the headers at the left (else at the right)"},
      {"Align Right", T::svBoolean, "0",
       "read and ignored: right is what neither of the others gives"},
      {"Dither From", T::svColour, "16711680", "top colour of the background gradient (blue)"},
      {"Dither To", T::svColour, "0", "bottom colour of the background gradient (black)"},
      {"Header", T::svString, "ZUT - Tarrow 32Bit",
       "first header, also the name of the uninstall registration"},
      {"Header Font Name", T::svString, "Impact", "face of the first header"},
      {"Header Font Size", T::svInteger, "26", "size of the first header in points"},
      {"Header Font Color", T::svColour, "0", "text colour of the first header"},
      {"Header Font Shadow", T::svColour, "16777215", "shadow colour of the first header"},
      {"Header2", T::svString, kHeader2DesignText, "second header"},
      {"Header2 Font Name", T::svString, "Times New Roman", "face of the second header"},
      {"Header2 Font Size", T::svInteger, "10", "size of the second header in points"},
      {"Header2 Font Color", T::svColour, "0", "text colour of the second header"},
      {"Header2 Font Shadow", T::svColour, "16777215", "shadow colour of the second header"},
  };
  return rules;
}

std::string SetupIconPath(const std::string& configPath, const std::string& value) {
  // A colon in second place or a leading slash of either kind counts as absolute, so
  // "C:\art\a.ico" and "\art\a.ico" are returned as written.
  const bool absolute = (value.size() > 1 && value[1] == ':') ||
                        (!value.empty() && (value[0] == '\\' || value[0] == '/'));
  if (absolute) return value;
  // The configuration path is expanded first so that a bare "install.cfg" also has a folder to
  // start from. The outer call then resolves parts such as "..\" in the value.
  return Platform().ExpandFileName(ExtractFilePath(Platform().ExpandFileName(configPath)) + value);
}

const std::vector<std::string>& KnownSetupSections() {
  // The last three are the set's records, which zutset build adds to the set's copy.
  static const std::vector<std::string> sections = {
      "Setup - Main", "Directories", "Files",         "Files - OverWrite", "Desktop",
      "INI - Setup",  "WorkStation", "Segment Check", "Segment Digest",    "Set Size"};
  return sections;
}

// Returns the name as spelled in the list, not its reduced form. On equal distance the earlier
// name wins, because only a smaller distance replaces the best. An empty list leaves the distance
// at npos, and the result is empty.
std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  const std::string w = NameKey(word);
  std::string best;
  size_t bestDistance = std::string::npos;
  for (const auto& n : names) {
    const size_t d = EditDistance(w, NameKey(n));
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  // A typo changes a letter or two; more than a third of the word is another word.
  const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, w.size() / 3));
  return bestDistance <= allowed ? best : std::string();
}

std::vector<TSetupFinding> CheckSetupConfig(const std::string& configPath,
                                            const TPayload& payload) {
  // A bare file name would be looked for in the Windows directory, as profile files are.
  std::vector<TSetupFinding> findings = payload.Problems;
  // The temporary checker may be gone once the loop starts, so Run has to return its findings by
  // value; a reference to its member would dangle. The findings are appended without another sort,
  // which keeps the payload's problems in front.
  for (auto& f : TChecker(Platform().ExpandFileName(configPath), payload).Run())
    findings.push_back(std::move(f));
  return findings;
}

std::string FormatFinding(const std::string& shownFile, const TSetupFinding& f) {
  return shownFile + (f.Line > 0 ? ":" + DecimalText(f.Line) : "") +
         (f.Error ? ": error: " : ": warning: ") + f.Message;
}

}  // namespace zut
