#include "config/config_start.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/text.h"
#include "config/config_check.h"

namespace zut {

namespace {

const char* AllowedValues(TSetupValueType t) {
  switch (t) {
    case TSetupValueType::svBoolean:
      return "1 (yes) or 0 (no)";
    case TSetupValueType::svColour:
      return "a colour number, 0x00BBGGRR or 0x80000000 + a system colour index";
    case TSetupValueType::svInteger:
      return "a whole number";
    default:
      return "text";
  }
}

// The directory key of a payload folder below the top one: "<SUB" and its path's letters and
// digits, unique among the keys made so far ("<SUB" makes it a folder below the install folder).
std::string SubKey(const std::string& relative, std::set<std::string>& taken) {
  std::string stem = "<SUB";
  for (char c : UpperCase(relative)) stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  std::string key = stem + ">";
  for (int n = 2; !taken.insert(key).second; ++n) key = stem + DecimalText(n) + ">";
  return key;
}

// Where a new product wants other than what the installer reads when a key is missing (the
// installer's defaults keep older sets as they were): a folder in Program Files, no restart
// offer, no warning page.
struct TStartingValue {
  const char* Key;
  const char* Value;
};
constexpr TStartingValue kStartingValues[] = {
    {"Add to Program Files", "1"}, {"Show Re-Boot", "0"}, {"Show Warning Screen", "0"}};

}  // namespace

std::string StartingSetupConfig(const TPayload& payload, const std::string& productName) {
  std::string t;
  const auto line = [&t](const std::string& s) { t += s + "\r\n"; };
  line("; install.cfg of " + productName + ", started by zutset init for the payload folder " +
       payload.Root + ".");
  line("; Every section and key: docs/install-cfg.md. Lines starting with ; are comments.");
  line("; " + LicencePageNote(payload) + ".");
  line(
      "; Check it against the payload before each build: zutset check --config FILE "
      "--payload DIR");
  line("");
  line("[Setup - Main]");
  for (const auto& rule : SetupMainKeys()) {
    std::string value = rule.Default;
    const std::string key = rule.Key;
    if (key == "Install Dir" || key == "Folder" || key == "Header") value = productName;
    for (const auto& v : kStartingValues)
      if (key == v.Key) value = v.Value;
    std::string help = rule.Help;
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    line("; " + help + ". " + AllowedValues(rule.Type) +
         "; default: " + (*rule.Default ? rule.Default : "empty"));
    line(key + "=" + value);
  }
  line("");

  // The top payload folder is the install folder; each folder below it a folder below that.
  line("[Directories]");
  line(
      "; KEY~PATH: <INSTALLDIR> is the install folder; a key holding <SUB is the install folder "
      "+ \\ + PATH.");
  std::set<std::string> taken;
  std::vector<std::string> keys;
  const std::string top = payload.Root + "\\*.*";
  int n = 0;
  for (const auto& f : payload.Folders) {
    if (f.Template == top) {
      keys.push_back("<INSTALLDIR>");
      line("Dir" + DecimalText(++n) + "=<INSTALLDIR>~");
      continue;
    }
    // Template: Root\sub\folder\*.*
    const std::string relative =
        f.Template.substr(payload.Root.size() + 1, f.Template.size() - payload.Root.size() - 5);
    keys.push_back(SubKey(relative, taken));
    line("Dir" + DecimalText(++n) + "=" + keys.back() + "~" + relative);
  }
  // Every set needs the install folder, also when the payload's files all lie in sub-folders.
  if (std::find(keys.begin(), keys.end(), "<INSTALLDIR>") == keys.end())
    line("Dir" + DecimalText(++n) + "=<INSTALLDIR>~");
  line("");

  line("[Files]");
  line(
      "; NAME~KEY: the payload file NAME (a bare name, or its path in the payload where two "
      "files share a name) goes into the folder of KEY.");
  n = 0;
  for (size_t i = 0; i < payload.Folders.size(); ++i)
    for (const auto& file : payload.Folders[i].Files) {
      const auto named = payload.ByName.find(UpperCase(file.Name));
      const bool shared = named != payload.ByName.end() && named->second.size() > 1;
      line("File" + DecimalText(++n) + "=" + (shared ? file.Relative : file.Name) + "~" + keys[i]);
    }
  line("");

  line("[Files - OverWrite]");
  line(
      "; File #N=1 asks before replacing the file of the (N+1)-th [Files] entry (File #0 is the "
      "first).");
  line("; File #0=1");
  line("");
  line("[Desktop]");
  line(
      "; NAME~TARGET~DESKTOP~STARTMENU~ICON: a shortcut; X in DESKTOP and STARTMENU makes it "
      "there.");
  line("; Link1=" + productName + "~<INSTALLDIR>program.exe~X~X~<INSTALLDIR>program.exe");
  line("");
  line("[INI - Setup]");
  line("; SECTION~NAME~VALUE written into the INI File of [Setup - Main] (which must be set).");
  line("; Ini1=Paths~Home~<INSTALLDIR>");
  return t;
}

}  // namespace zut
