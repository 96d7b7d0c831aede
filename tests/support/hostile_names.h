// Names a set must never be allowed to use, made from a good name of the same length so that
// they can be patched into a built set or archive in place (the sizes around them stay right).
// Shared by the corruption campaign and the fuzz targets.
#pragma once

#include <string>

namespace zut::testing_support {

// How many kinds HostileName makes.
inline constexpr unsigned kHostileNameKinds = 13;

// A name of name's length (at least 5 bytes) that breaks one rule of common/entry_name.h, by
// kind (modulo kHostileNameKinds): a ".." part, rooted, a drive, "/", ":", a control character,
// a wildcard, a trailing dot or space, a device, a "." part, an empty part, a ".." part inside.
inline std::string HostileName(const std::string& name, unsigned kind) {
  std::string h = name;
  const size_t n = h.size(), mid = n / 2;
  switch (kind % kHostileNameKinds) {
    case 0:
      h.replace(0, 3, "..\\");
      break;
    case 1:
      h[0] = '\\';
      break;
    case 2:
      h.replace(0, 2, "C:");
      break;
    case 3:
      h[mid] = '/';
      break;
    case 4:
      h[mid] = ':';
      break;
    case 5:
      h[mid] = '\x01';
      break;
    case 6:
      h[mid] = '*';
      break;
    case 7:
      h[n - 1] = '.';
      break;
    case 8:
      h.replace(0, 4, "CON.");
      break;
    case 9:
      h.replace(0, 2, ".\\");
      break;
    case 10:
      h.replace(mid - 1, 2, "\\\\");
      break;
    case 11:
      h[n - 1] = ' ';
      break;
    default:
      h = n == 12 ? std::string("..\\..\\v5\\a.t") : h.replace(0, 5, "x\\..\\");
      break;
  }
  return h;
}

}  // namespace zut::testing_support
