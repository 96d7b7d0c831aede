#include "tools/zutset/commands.h"

namespace zut::tool {

// Segment sets are not read yet: every path is taken as a single archive.
bool IsSegmentSetPath(const std::string&) { return false; }
int RunSetList(const TToolOptions&) { return kExitUsage; }
int RunSetTest(const TToolOptions&) { return kExitUsage; }
int RunSetExtract(const TToolOptions&) { return kExitUsage; }

}  // namespace zut::tool
