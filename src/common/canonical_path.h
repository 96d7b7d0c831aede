// The one form in which a path is compared with a folder before anything is deleted: absolute,
// with no part that Windows would read otherwise than it stands.
#pragma once

#include <string>
#include <string_view>

namespace zut {

// The path absolute and canonical: "/" read as "\", runs of separators made one, "." parts
// dropped, ".." taking away the part before it (never the root: "C:\" or "\\server\share"), no
// trailing separator except after a drive. Empty when the path is not a full path ("x", "\x",
// the drive-relative "C:x"), uses the device forms ("\\?\", "\\.\"), or has a part that Windows
// reads otherwise than it is written (the part rules of entry names: one that ends in a dot or a
// blank, holds ':', a wildcard, '"', '<', '>', '|' or a control character, or is a device).
std::string CanonicalPath(std::string_view path);

// True when path lies inside folder (not folder itself), both canonical, compared without
// regard to case as Windows compares names.
bool PathIsInside(std::string_view path, std::string_view folder);

}  // namespace zut
