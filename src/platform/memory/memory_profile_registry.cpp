// The virtual Windows' profile files (through its own files) and registry.
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_state.h"
#include "common/text.h"
#include "platform/profile_text.h"

namespace zut {

// --- Profile files ---

std::string TMemoryPlatform::GetProfileString(const std::string& file, const std::string& section,
                                              const std::string& key,
                                              const std::string& defaultValue, size_t maxChars) {
  // A new TProfileFiles is built over this platform for each call. Reads do not ask IoFails here,
  // so only the writing calls below count an I/O point of their own.
  return TProfileFiles(*this).GetString(file, section, key, defaultValue, maxChars);
}

std::vector<std::string> TMemoryPlatform::GetProfileKeys(const std::string& file,
                                                         const std::string& section) {
  return TProfileFiles(*this).Keys(file, section);
}

std::vector<std::string> TMemoryPlatform::GetProfileSections(const std::string& file) {
  return TProfileFiles(*this).Sections(file);
}

bool TMemoryPlatform::WriteProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
  // The injected fault is tested first: when this point fails, the && stops before TProfileFiles
  // is built, so the profile file is left as it was.
  return !State->IoFails() && TProfileFiles(*this).WriteString(file, section, key, value);
}

bool TMemoryPlatform::DeleteProfileKey(const std::string& file, const std::string& section,
                                       const std::string& key) {
  // The point is counted before the file is looked at, so it counts even if there turns out to be
  // no such key.
  return !State->IoFails() && TProfileFiles(*this).DeleteKey(file, section, key);
}

bool TMemoryPlatform::EraseProfileSection(const std::string& file, const std::string& section) {
  return !State->IoFails() && TProfileFiles(*this).EraseSection(file, section);
}

// --- Registry ---

std::string TMemoryPlatform::RegPath(TRegRoot root, const std::string& subKey) {
  // Any root other than rrLocalMachine becomes HKCU. Both prefixes are four characters long, and
  // RegKeyExists and RegDeleteKey rely on that to recognise a bare root by its size.
  std::string r = root == TRegRoot::rrLocalMachine ? "HKLM" : "HKCU";
  size_t start = 0;
  while (start <= subKey.size()) {
    size_t sep = subKey.find('\\', start);
    if (sep == std::string::npos) sep = subKey.size();
    // Empty parts are skipped, so leading, trailing and doubled backslashes do not matter:
    // "\Software\\Zut\" under HKLM gives "HKLM\SOFTWARE\ZUT", and an empty subKey gives just
    // "HKLM". Every map lookup depends on this one spelling.
    if (sep > start) {
      r += '\\';
      r += UpperCase(subKey.substr(start, sep - start));
    }
    start = sep + 1;
  }
  return r;
}

bool TMemoryPlatform::RegCreateKey(TRegRoot root, const std::string& subKey) {
  // RegCreateKeyFails is tested first, so a creation refused by it uses up no I/O point.
  if (RegCreateKeyFails || State->IoFails()) return false;
  std::string full = RegPath(root, subKey);
  // Makes each parent from the root down: for "HKLM\A\B" first "HKLM", then "HKLM\A". Indexing the
  // map adds a missing key and leaves an existing one with its values.
  for (size_t sep = full.find('\\'); sep != std::string::npos; sep = full.find('\\', sep + 1))
    Registry[full.substr(0, sep)];
  Registry[full];
  return true;
}

bool TMemoryPlatform::RegKeyExists(TRegRoot root, const std::string& subKey) {
  // A bare root exists even while the registry is still empty.
  return Registry.count(RegPath(root, subKey)) > 0 || RegPath(root, subKey).size() == 4;
}

bool TMemoryPlatform::RegSetString(TRegRoot root, const std::string& subKey,
                                   const std::string& name, const std::string& value) {
  // The empty test keeps the default setting from refusing writes to a value whose name is empty.
  if ((!RegSetStringFailsFor.empty() && SameText(name, RegSetStringFailsFor)) || State->IoFails())
    return false;
  // The key and its parents are made as by RegCreateKey, without counting another I/O point.
  std::string full = RegPath(root, subKey);
  for (size_t sep = full.find('\\'); sep != std::string::npos; sep = full.find('\\', sep + 1))
    Registry[full.substr(0, sep)];
  // A name holds either a string or a number, so writing one kind removes the other. The name is
  // stored again beside the value because the map key is upper-cased and RegistryText shows the
  // spelling last written.
  Registry[full].Dwords.erase(UpperCase(name));
  Registry[full].Values[UpperCase(name)] = {name, value};
  return true;
}

bool TMemoryPlatform::RegSetDword(TRegRoot root, const std::string& subKey,
                                  const std::string& name, uint32_t value) {
  // RegSetStringFailsFor refuses numbers as well as strings.
  if ((!RegSetStringFailsFor.empty() && SameText(name, RegSetStringFailsFor)) || State->IoFails())
    return false;
  std::string full = RegPath(root, subKey);
  for (size_t sep = full.find('\\'); sep != std::string::npos; sep = full.find('\\', sep + 1))
    Registry[full.substr(0, sep)];
  Registry[full].Values.erase(UpperCase(name));
  Registry[full].Dwords[UpperCase(name)] = {name, value};
  return true;
}

// A string stored under the name is not converted: the result is false, and value stays untouched
// on every failure.
bool TMemoryPlatform::RegGetDword(TRegRoot root, const std::string& subKey,
                                  const std::string& name, uint32_t& value) {
  auto k = Registry.find(RegPath(root, subKey));
  if (k == Registry.end()) return false;
  auto v = k->second.Dwords.find(UpperCase(name));
  if (v == k->second.Dwords.end()) return false;
  value = v->second.second;
  return true;
}

bool TMemoryPlatform::RegGetString(TRegRoot root, const std::string& subKey,
                                   const std::string& name, std::string& value) {
  auto k = Registry.find(RegPath(root, subKey));
  if (k == Registry.end()) return false;
  auto v = k->second.Values.find(UpperCase(name));
  if (v == k->second.Values.end()) return false;
  value = v->second.second;
  return true;
}

bool TMemoryPlatform::RegDeleteKey(TRegRoot root, const std::string& subKey) {
  std::string full = RegPath(root, subKey);
  auto k = Registry.find(full);
  // A missing key or a bare root is refused before IoFails is asked, so neither uses up an I/O
  // point.
  if (k == Registry.end() || full.size() == 4 || State->IoFails()) return false;
  // Only keys without subkeys go, as with the system call.
  auto next = std::next(k);
  if (next != Registry.end() && next->first.rfind(full + "\\", 0) == 0) return false;
  Registry.erase(k);
  return true;
}

bool TMemoryPlatform::RegDeleteValue(TRegRoot root, const std::string& subKey,
                                     const std::string& name) {
  auto k = Registry.find(RegPath(root, subKey));
  if (k == Registry.end() || State->IoFails()) return false;
  // Both maps are erased from and the counts added, so the result is false when the key has no
  // value of that name.
  return k->second.Values.erase(UpperCase(name)) + k->second.Dwords.erase(UpperCase(name)) > 0;
}

bool TMemoryPlatform::RegKeyAdminOnly(TRegRoot root, const std::string& subKey) {
  const std::string full = RegPath(root, subKey);
  // A key that has not been made is not reported as administrators' alone, and neither is anything
  // under HKCU.
  if (root != TRegRoot::rrLocalMachine || !Registry.count(full)) return false;
  // The added backslash limits the match to real subkeys: opening "HKLM\SOFT" covers "HKLM\SOFT\A"
  // but not "HKLM\SOFTWARE".
  for (const std::string& open : RegKeysOpenToUsers)
    if (full == open || full.rfind(open + "\\", 0) == 0) return false;
  return true;
}

// Only the path is recorded, so a key can be opened before it exists. Switching off removes that
// exact entry; the key still counts as open while a parent is listed.
void TMemoryPlatform::SetRegKeyOpenToUsers(TRegRoot root, const std::string& subKey, bool on) {
  if (on)
    RegKeysOpenToUsers.insert(RegPath(root, subKey));
  else
    RegKeysOpenToUsers.erase(RegPath(root, subKey));
}

std::string TMemoryPlatform::RegistryText() const {
  std::string r;
  for (const auto& [key, k] : Registry) {
    r += key + "\n";
    // Strings come before numbers within a key, each group sorted by upper-cased name. The
    // "(number)" ending tells a number 5 from the string "5".
    for (const auto& [upper, v] : k.Values) r += key + ": " + v.first + "=" + v.second + "\n";
    for (const auto& [upper, v] : k.Dwords)
      r += key + ": " + v.first + "=" + DecimalText(v.second) + " (number)\n";
  }
  return r;
}

}  // namespace zut
