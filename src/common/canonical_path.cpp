#include "common/canonical_path.h"

#include <cstring>
#include <vector>

#include "common/text.h"

namespace zut {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A part as Windows keeps it: Win32 drops trailing dots and blanks, and ':' names a stream.
bool IsPlainPart(std::string_view part) {
  if (part.empty() || part.back() == '.' || part.back() == ' ') return false;
  for (char c : part)
    if (static_cast<unsigned char>(c) < 32 || std::strchr(":*?\"<>|", c)) return false;
  return true;
}

// The parts between separators, from start on.
std::vector<std::string_view> Parts(std::string_view path, size_t start) {
  std::vector<std::string_view> parts;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string CanonicalPath(std::string_view path) {
  std::string root;
  size_t rest;
  if (path.size() >= 3 && UpCaseChar(path[0]) >= 'A' && UpCaseChar(path[0]) <= 'Z' &&
      path[1] == ':' && IsSeparator(path[2])) {
    root = std::string(path.substr(0, 2)) + "\\";
    rest = 3;
  } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
             !IsSeparator(path[2])) {
    // "\\server\share": both names plain, neither "." nor "..", which also refuses "\\?\" and
    // "\\.\".
    const std::vector<std::string_view> share = Parts(path, 2);
    if (share.size() < 2) return "";
    for (size_t i = 0; i < 2; ++i)
      if (!IsPlainPart(share[i]) || share[i] == "..") return "";
    root = "\\\\" + std::string(share[0]) + "\\" + std::string(share[1]);
    rest = static_cast<size_t>(share[1].data() - path.data()) + share[1].size();
  } else {
    return "";
  }
  std::vector<std::string_view> kept;
  for (std::string_view part : Parts(path, rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    if (!IsPlainPart(part)) return "";
    kept.push_back(part);
  }
  std::string r = root;
  for (std::string_view part : kept) {
    if (r.back() != '\\') r += '\\';
    r += part;
  }
  return r;
}

bool PathIsInside(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  const size_t at = folder.back() == '\\' ? folder.size() - 1 : folder.size();
  return path[at] == '\\' && SameText(path.substr(0, folder.size()), folder);
}

}  // namespace zut
