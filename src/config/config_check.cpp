#include "config/config_check.h"

#include <algorithm>
#include <map>

#include "common/text.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "config/install_entries.h"

namespace zut {

namespace {

constexpr size_t kMaxValueChars = 1023;

std::string ReadWholeText(const std::string& path) {
  auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  if (!f) return {};
  std::string text(static_cast<size_t>(std::max<int64_t>(f->Size(), 0)), '\0');
  if (!text.empty())
    text.resize(
        static_cast<size_t>(std::max(f->Read(text.data(), static_cast<int32_t>(text.size())), 0)));
  return text;
}

void CollectNames(const std::string& dir, std::set<std::string>& out, int depth) {
  if (depth > 64) return;
  for (const auto& e : Platform().FindFiles(ExcludeTrailingBackslash(dir) + "\\*")) {
    if (e.Name == "." || e.Name == "..") continue;
    if (e.Attributes & faDirectory)
      CollectNames(ExcludeTrailingBackslash(dir) + "\\" + e.Name, out, depth + 1);
    else
      out.insert(UpperCase(e.Name));
  }
}

// One value of a list section with the line it stands on.
struct TListValue {
  std::string Key, Value;
  int Line = 0;
};

class TChecker {
 public:
  TChecker(const std::string& config, const std::set<std::string>& payload)
      : File(config), Text(ReadWholeText(config)), Payload(payload) {}

  std::vector<TSetupFinding> Run() {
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
    CheckInstallDir();
    std::stable_sort(
        Findings.begin(), Findings.end(),
        [](const TSetupFinding& a, const TSetupFinding& b) { return a.Line < b.Line; });
    return Findings;
  }

 private:
  std::vector<TListValue> List(const char* section) {
    std::vector<TListValue> r;
    for (const auto& key : Platform().GetProfileKeys(File, section))
      r.push_back({key, Platform().GetProfileString(File, section, key, "", kMaxValueChars),
                   Text.LineOf(section, key)});
    return r;
  }
  std::string Main(const char* key) {
    return Platform().GetProfileString(File, "Setup - Main", key, "", kMaxValueChars);
  }
  int MainLine(const char* key) { return Text.LineOf("Setup - Main", key); }

  void Add(bool error, int line, std::string message) {
    Findings.push_back({error, line, std::move(message)});
  }
  static std::string Entry(const char* section, const TListValue& v) {
    return "[" + std::string(section) + "] " + v.Key + "=" + v.Value + ": ";
  }

  bool KeyKnown(const std::string& key) const {
    for (const auto& d : Directories)
      if (SameText(ParseDirectoryEntry(d.Value).Key, key)) return true;
    return false;
  }
  void CheckKey(const char* section, const TListValue& v, const std::string& key,
                const char* what) {
    if (!KeyKnown(key))
      Add(false, v.Line,
          Entry(section, v) + what + " key \"" + key +
              "\" matches no [Directories] entry: the installer skips this entry");
  }
  void CheckFlag(const char* section, const TListValue& v, const std::string& flag,
                 const char* what) {
    if (flag == "x")
      Add(false, v.Line,
          Entry(section, v) + "the " + what + " flag is a lower-case x; only \"X\" counts");
  }
  bool InPayload(const std::string& name) const { return Payload.count(UpperCase(name)) != 0; }
  // A file entry of either list installs name into the folder of key.
  bool Installed(const std::string& key, const std::string& name) const {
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

  void CheckFileList(const char* section, const std::vector<TListValue>& list, bool flagged) {
    for (const auto& v : list) {
      const TFileEntry f = ParseFileEntry(v.Value);
      if (f.Name.empty() || !InPayload(f.Name))
        Add(true, v.Line, Entry(section, v) + "\"" + f.Name + "\" is not in the payload");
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
      if (KeyKnown(s.Target.Key) && !Installed(s.Target.Key, s.Target.FilePart))
        Add(false, v.Line,
            Entry("Desktop", v) + "the target \"" + s.Target.FilePart +
                "\" is not installed by any [Files] or [WorkStation] entry into " + s.Target.Key);
    }
  }

  void CheckIni() {
    for (const auto& v : Ini) CheckKey("INI - Setup", v, ParseIniEntry(v.Value).Value.Key, "value");
    if (!Ini.empty() && Main("INI File").empty())
      Add(true, Ini.front().Line,
          "[INI - Setup] has entries but [Setup - Main] names no \"INI File\": writing them fails");
  }

  void CheckLaunch() {
    const std::string launch = Main("Launch");
    if (launch.empty()) return;
    // The run puts a folder in place of a directory key only at the very front.
    for (const auto& d : Directories) {
      const std::string key = ParseDirectoryEntry(d.Value).Key;
      if (key.empty() || launch.compare(0, key.size(), key) != 0) continue;
      const std::string name = launch.substr(key.size());
      if (!InPayload(ExtractFileName(name)))
        Add(true, MainLine("Launch"),
            "[Setup - Main] Launch=" + launch + ": \"" + name + "\" is not in the payload");
      return;
    }
    const TKeyedField k = SplitKeyedField(launch);
    if (!k.Key.empty() && KeyKnown(k.Key))
      Add(false, MainLine("Launch"),
          "[Setup - Main] Launch=" + launch +
              ": a directory key only counts at the very front (letter case included); this "
              "program is launched as written");
  }

  // The wizard puts Install Dir below the system drive (and its Program Files folder).
  void CheckInstallDir() {
    const std::string dir = Main("Install Dir");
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
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : UpperCase(name.substr(dot + 1));
    if (ext != "BMP" && ext != "ICO" && ext != "WMF" && ext != "EMF")
      Add(true, MainLine("Bitmap File"),
          "[Setup - Main] Bitmap File=" + bitmap +
              ": the installer shows only .bmp, .ico, .wmf and .emf pictures (the preparation "
              "fails on this one)");
    if (!InPayload(name))
      Add(false, MainLine("Bitmap File"),
          "[Setup - Main] Bitmap File=" + bitmap + ": \"" + name +
              "\" is not in the payload; no picture is shown");
  }

  std::string File;
  TProfileText Text;
  const std::set<std::string>& Payload;
  std::vector<TListValue> Directories, Files, WorkStation, Desktop, Ini;
  std::vector<TSetupFinding> Findings;
};

}  // namespace

std::set<std::string> PayloadNames(const std::string& payloadDir) {
  std::set<std::string> names;
  CollectNames(payloadDir, names, 0);
  return names;
}

std::vector<TSetupFinding> CheckSetupConfig(const std::string& configPath,
                                            const std::set<std::string>& payloadNames) {
  // A bare file name would be looked for in the Windows directory, as profile files are.
  return TChecker(Platform().ExpandFileName(configPath), payloadNames).Run();
}

std::string FormatFinding(const std::string& shownFile, const TSetupFinding& f) {
  return shownFile + (f.Line > 0 ? ":" + std::to_string(f.Line) : "") +
         (f.Error ? ": error: " : ": warning: ") + f.Message;
}

}  // namespace zut
