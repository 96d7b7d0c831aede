#include <cstdio>

#include "tools/zutset/commands.h"

namespace zut::tool {

int RunBuild(const TArgs&) {
  std::fputs("zutset: build is not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace zut::tool
