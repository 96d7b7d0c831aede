// zutset: builds, lists, tests and extracts installation sets and single archives.
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"

namespace zut::tool {

const TCommand kCommands[] = {
    {"list", "[--key N] ARCHIVE|SET", RunList},
    {"test", "[--key N] ARCHIVE|SET", RunTest},
    {"extract", "[--key N] ARCHIVE|SET DIR", RunExtract},
    {"build", "--config FILE --payload DIR --out DIR [options]", RunBuild},
};
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

static int Usage(FILE* to) {
  std::fputs("usage:\n", to);
  for (const auto& c : kCommands) std::fprintf(to, "  zutset %s %s\n", c.Name, c.Usage);
  return to == stdout ? kExitOk : kExitUsage;
}

}  // namespace zut::tool

int main(int argc, char** argv) {
  using namespace zut::tool;
  if (argc < 2) return Usage(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return Usage(stdout);
  zut::TPosixPlatform platform;
  zut::TPlatformScope scope(platform);
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.Name) != 0) continue;
    try {
      return c.Run(TArgs(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zutset: %s\n", e.what());
      return kExitDamaged;
    }
  }
  std::fprintf(stderr, "zutset: unknown command \"%s\"\n", argv[1]);
  return Usage(stderr);
}
