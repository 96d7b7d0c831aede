// zutset init: a starting install.cfg for a payload (src/config/config_start.h writes it).
#include <iostream>
#include <string>

#include "common/utf8.h"
#include "config/config_start.h"
#include "config/payload_scan.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"

namespace zut::tool {

// Usage mistakes return 2; an existing target, an absent or unusable payload and a failed write
// return 1. All of these checks run before the file is opened, so a refused run leaves no new
// config behind.
int RunInit(const TArgs& args) {
  std::string config, payload, name;
  bool named = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& k = args[i];
    const bool known = k == "--config" || k == "--payload" || k == "--name";
    // Each option here takes a value, so a known option in last place is as wrong as an unknown
    // one; known only picks the message.
    if (!known || i + 1 >= args.size()) {
      std::cerr << "zutset init: " << (known ? "missing value after " + k : "unknown option " + k)
                << "\n";
      return kExitUsage;
    }
    // Stepping i here consumes the value, so the loop goes on at the next option. A repeated
    // option keeps its last value.
    const std::string& v = args[++i];
    if (k == "--name") {
      name = v;
      // Kept apart from the text so that --name "" is refused below instead of silently falling
      // back to the payload folder's name.
      named = true;
    } else {
      (k == "--config" ? config : payload) = TPosixPlatform::FromHost(v);
    }
  }
  if (config.empty() || payload.empty()) {
    std::cerr << "zutset init: --config FILE and --payload DIR are required\n";
    return kExitUsage;
  }
  if (named && (name.empty() || HasControlChars(name) || name.find('~') != std::string::npos)) {
    std::cerr << "zutset init: --name wants a product name without control characters or ~\n";
    return kExitUsage;
  }
  TPlatform& p = Platform();
  // The open further down uses fdCreateAlways and its failure branch deletes config, so an
  // existing file has to be turned away here.
  if (p.FileExists(config) || p.DirectoryExists(config)) {
    std::cerr << "zutset init: " << TPosixPlatform::ToHost(config)
              << " exists already; init never overwrites a file (choose another --config)\n";
    return kExitDamaged;
  }
  if (!p.DirectoryExists(payload)) {
    std::cerr << "zutset init: payload folder not found: " << TPosixPlatform::ToHost(payload)
              << "\n";
    return kExitDamaged;
  }
  const TPayload scanned = ScanPayload(payload);
  if (!scanned.Problems.empty()) {
    for (const auto& f : scanned.Problems)
      std::cerr << "zutset init: " << ShownFinding(config, f) << "\n";
    std::cerr << "zutset init: no install.cfg written: a set cannot carry this payload as it is\n";
    return kExitDamaged;
  }
  // UTF-8 with the byte-order mark, so that no reader takes it for the ANSI code page.
  const std::string text = kUtf8Bom + StartingSetupConfig(scanned, named ? name : scanned.Root);
  auto f = p.OpenFile(config, TFileAccess::faWrite, TFileShare::fsExclusive,
                      TFileDisposition::fdCreateAlways);
  const auto size = static_cast<int32_t>(text.size());
  if (!f || f->Write(text.data(), size) != size) {
    // Taken before the file is closed and deleted, since those calls may fail too and replace the
    // reason.
    const std::string reason = TPosixPlatform::TakeLastError();
    // Closed first because it was opened exclusively, then deleted: a half-written file would make
    // the next run stop at the exists check above.
    f.reset();
    p.DeleteFile(config);
    std::cerr << "zutset init: cannot write " << TPosixPlatform::ToHost(config)
              << (reason.empty() ? "" : ": " + reason) << "\n";
    return kExitDamaged;
  }
  // Folders holding 3 and 4 files are reported as 2 folder(s), 7 file(s).
  size_t files = 0;
  for (const auto& folder : scanned.Folders) files += folder.Files.size();
  std::cout << "wrote " << TPosixPlatform::ToHost(config) << ": " << scanned.Folders.size()
            << " folder(s), " << files << " file(s) in [Files]\n"
            << "next: edit it (docs/install-cfg.md), then zutset check --config "
            << TPosixPlatform::ToHost(config) << " --payload " << TPosixPlatform::ToHost(payload)
            << "\n";
  return kExitOk;
}

}  // namespace zut::tool
