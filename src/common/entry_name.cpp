#include "common/entry_name.h"

#include "common/text.h"

namespace zut {

namespace {

constexpr char kForbidden[] = "<>\"|?*";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Windows opens these as devices in any folder, with any extension, in any letter case, and
// (older versions) with spaces before the extension. COM and LPT take a digit, or a superscript
// one, two or three (one byte in the ANSI code page, two in UTF-8).
bool IsDeviceName(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameText(stem, device)) return true;
  if (stem.size() < 4 ||
      !(SameText(stem.substr(0, 3), "COM") || SameText(stem.substr(0, 3), "LPT")))
    return false;
  std::string_view number = stem.substr(3);
  if (number.size() == 2 && number[0] == '\xC2') number.remove_prefix(1);
  return number.size() == 1 && ((number[0] >= '0' && number[0] <= '9') || number[0] == '\xB9' ||
                                number[0] == '\xB2' || number[0] == '\xB3');
}

}  // namespace

const char* NamePartProblem(std::string_view part) {
  if (part.empty()) return "a part is empty";
  if (part == "." || part == "..") return "a part is \".\" or \"..\"";
  for (const char c : part) {
    if (IsControl(static_cast<unsigned char>(c))) return "it holds a control character";
    if (c == '/') return "it holds \"/\"";
    if (c == ':') return "it holds \":\"";
    if (c == '\\') return "a part holds \"\\\"";
    for (const char* f = kForbidden; *f; ++f)
      if (c == *f) return "it holds a character Windows forbids in names (<>\"|?*)";
  }
  if (part.back() == '.' || part.back() == ' ') return "a part ends in a dot or a space";
  if (IsDeviceName(part)) return "a part is a device name";
  return nullptr;
}

const char* EntryNameProblem(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (name[0] == '\\') return "it is rooted";
  if (name.size() >= 2 && name[1] == ':') return "it names a drive";
  for (;;) {
    const size_t end = name.find('\\');
    if (const char* problem = NamePartProblem(name.substr(0, end))) return problem;
    if (end == std::string_view::npos) return nullptr;
    name.remove_prefix(end + 1);
  }
}

std::string UnsafeEntryNameMessage(std::string_view name, const char* problem) {
  return "Unsafe file name \"" + PrintableText(name) + "\" in the set: " + problem;
}

void CheckEntryName(std::string_view name) {
  if (const char* problem = EntryNameProblem(name))
    throw EUnsafeEntryName(UnsafeEntryNameMessage(name, problem));
}

}  // namespace zut
