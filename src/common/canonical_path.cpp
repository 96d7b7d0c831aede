#include "common/canonical_path.h"

#include <algorithm>

#include "common/entry_name.h"
#include "common/text.h"

namespace zut {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part that starts at or after start (separators skipped); start moves past it.
std::string_view NextPart(std::string_view path, size_t& start) {
  while (start < path.size() && IsSeparator(path[start])) ++start;
  const size_t from = start;
  while (start < path.size() && !IsSeparator(path[start])) ++start;
  return path.substr(from, start - from);
}

}  // namespace

std::string CanonicalPath(std::string_view path) {
  std::string r;
  size_t at = 3;
  if (path.size() >= 3 && UpCaseChar(path[0]) >= 'A' && UpCaseChar(path[0]) <= 'Z' &&
      path[1] == ':' && IsSeparator(path[2])) {
    r = std::string(path.substr(0, 2)) + "\\";
  } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
             !IsSeparator(path[2])) {
    // "\\server\share": both names plain, which also refuses "\\?\" and "\\.\".
    at = 2;
    r = "\\";
    for (int i = 0; i < 2; ++i) {
      const std::string_view name = NextPart(path, at);
      if (NamePartProblem(name)) return "";
      r += "\\";
      r += name;
    }
  } else {
    return "";
  }
  const size_t root = r.size();
  for (std::string_view part = NextPart(path, at); !part.empty(); part = NextPart(path, at)) {
    if (part == ".") continue;
    if (part == "..") {
      // Back to the separator before the last part, never into the root.
      if (r.size() > root) r.resize(std::max(root, r.rfind('\\')));
      continue;
    }
    if (NamePartProblem(part)) return "";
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
