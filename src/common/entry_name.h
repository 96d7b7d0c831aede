// The names a set may give the files it expands: an archive entry's stored name and a line of a
// scan list. Such a name is a relative path whose parts are separated by "\" (a bare file name
// is a path of one part). A name that passes can only ever name a file below the folder it is
// expanded into, on every Windows file system: no part is empty, "." or "..", none holds a
// character that Windows reads as a separator, a stream or a wildcard, none is a device, and the
// whole is neither rooted nor on a drive. Installers run with administrator rights, so a set's
// names are never trusted to be of this kind: readers check them, and the builder writes no
// other kind.
#pragma once

#include <string>
#include <string_view>

#include "common/exceptions.h"

namespace zut {

// A name that fails the rules; raised before anything is written under it.
ZUT_DECLARE_EXCEPTION(EUnsafeEntryName);

// Why name may not be used, as a phrase ("a part is \"..\""); nullptr when it may.
const char* EntryNameProblem(std::string_view name);
// The same for one part of a name (a file or folder name; a "\" in it is refused as well).
const char* NamePartProblem(std::string_view part);

// "Unsafe file name \"..\..\x\" in the set: a part is \"..\"", control characters as \xNN.
std::string UnsafeEntryNameMessage(std::string_view name, const char* problem);
// Raises EUnsafeEntryName for a name that fails the rules.
void CheckEntryName(std::string_view name);

}  // namespace zut
