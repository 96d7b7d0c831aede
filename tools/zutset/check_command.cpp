// zutset check: install.cfg against its payload, before any disk is made.
#include <iostream>
#include <string>

#include "config/config_check.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"

namespace zut::tool {

// Checks a configuration against its payload folder without building anything, printing one line
// per finding and then the totals. RunCheck reads the options, makes sure that both paths exist,
// and scans the payload once for both the check and the licence note. ShownFinding words a
// finding, naming the configuration when the finding has no path of its own; the build command
// prints its findings through it too.
std::string ShownFinding(const std::string& config, const TSetupFinding& f) {
  return FormatFinding(TPosixPlatform::ToHost(f.Path.empty() ? config : f.Path), f);
}

int RunCheck(const TArgs& args) {
  std::string config, payload;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& k = args[i];
    // Both mistakes share this test; the message tells them apart by whether the name is known.
    if ((k != "--config" && k != "--payload") || i + 1 >= args.size()) {
      std::cerr << "zutset check: "
                << (k == "--config" || k == "--payload" ? "missing value after " + k
                                                        : "unknown option " + k)
                << "\n";
      return kExitUsage;
    }
    (k == "--config" ? config : payload) = TPosixPlatform::FromHost(args[++i]);
  }
  if (config.empty() || payload.empty()) {
    std::cerr << "zutset check: --config install.cfg and --payload DIR are required\n";
    return kExitUsage;
  }
  if (!Platform().FileExists(config)) {
    std::cerr << "zutset check: configuration not found: " << TPosixPlatform::ToHost(config)
              << "\n";
    return kExitDamaged;
  }
  if (!Platform().DirectoryExists(payload)) {
    std::cerr << "zutset check: payload folder not found: " << TPosixPlatform::ToHost(payload)
              << "\n";
    return kExitDamaged;
  }
  int errors = 0, warnings = 0;
  const TPayload scanned = ScanPayload(payload);
  for (const auto& f : CheckSetupConfig(config, scanned)) {
    std::cout << ShownFinding(config, f) << "\n";
    (f.Error ? errors : warnings)++;
  }
  std::cout << LicencePageNote(scanned) << "\n";
  std::cout << errors << " error(s), " << warnings << " warning(s)\n";
  // Warnings alone still give kExitOk.
  return errors ? kExitDamaged : kExitOk;
}

}  // namespace zut::tool
