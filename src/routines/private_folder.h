// A run's own folder: made fresh where only the running account and the administrators may
// write, so nothing another user placed can be in it, and removed with all it holds at the end.
#pragma once

#include <string>

namespace zut {

// How many names CreatePrivateFolder draws before it gives up.
constexpr int kPrivateFolderAttempts = 16;

// A new folder in the account's own temporary folder, named prefix + 16 random hexadecimal
// digits, private from its first moment. A name that is taken (by a folder, a file or a link,
// whoever made it) is never used: another one is drawn. "" when none could be made.
std::string CreatePrivateFolder(const std::string& prefix);

// True when folder is one CreatePrivateFolder could have made with this prefix: directly in the
// account's temporary folder, its name beginning with prefix.
bool IsPrivateFolder(const std::string& folder, const std::string& prefix);

// Removes a folder with everything in it, read-only files too. Links and junctions (the folder
// itself or any entry) are removed as links: what they point to is never entered. True when the
// folder is gone.
bool RemoveFolderTree(const std::string& folder);

}  // namespace zut
