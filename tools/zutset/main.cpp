// zutset: builds, checks, lists, tests and extracts installation sets and single archives.
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/text.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"

namespace zut::tool {

namespace {

// A macro because only adjacent literals are joined at compile time; a char array could not be put
// in front of the --json line. Both option texts below thus share one wording.
#define ZUT_KEY_OPTION \
  "  --key N            key for locked entries (decimal, or hexadecimal with 0x)\n"
constexpr char kKeyOption[] = ZUT_KEY_OPTION;
constexpr char kKeyAndJsonOptions[] =
    ZUT_KEY_OPTION "  --json             print one JSON object on one line instead of the text\n";
#undef ZUT_KEY_OPTION

}  // namespace

// The help text and the dispatch in main both walk this table, so a new row is enough to make a
// command callable and listed, in the order given here. Each row follows TCommand: name, usage,
// summary, options, function. An options text has to end with a newline, because CommandHelp
// prints its --help line straight after it.
const TCommand kCommands[] = {
    {"build", "--config FILE --payload DIR --out DIR [options]",
     "make an installation set: install.exe, install.cfg and the segment files of the payload",
     "  --config FILE      the set's install.cfg (checked first, as zutset check does)\n"
     "  --payload DIR      the folder of files to install; each folder holding files becomes "
     "one archive\n"
     "  --out DIR          where the set is written (segment files of an earlier build are "
     "removed)\n"
     "  --method M         lzma (default: solid, for this installer and later), lh5 (read by\n"
     "                     older installers too), lh7 (64 KiB window), lzh, rle or none\n"
     "  --level L          encoder effort: fast, normal (default) or max\n"
     "  --disk-size SIZE   size of one disk in bytes, or with k (1024) or m (1000 k): 720k,\n"
     "                     1440k, 1.44m (default 1440000, which a formatted 1.44 MB floppy holds)\n"
     "  --install-exe PATH the installer to put on disk 1 (default: the release install.exe\n"
     "                     beside zutset, else in build/win32 beside its build tree)\n"
     "  --payload-only     make a set without install.exe\n"
     "  --uninstaller PATH the uninstaller.exe to add to the payload and to install.cfg's [Files]\n"
     "                     (default: the payload's own, else the release one, found as\n"
     "                     install.exe is)\n"
     "  --allow-unknown-keys  build although install.cfg has keys its sections do not have\n"
     "                     (a misspelt key stops the build otherwise: the installer ignores it)\n"
     "  --allow-64-bit     accept 64-bit GUI programs as install.exe and uninstaller.exe (for\n"
     "                     tests under a 64-bit Wine; such disks do not start on 32-bit Windows)\n"
     "  --sign CERT.p12    sign the set's install.exe (Authenticode, SHA-256, with osslsigncode)\n"
     "  --sign-password-file FILE  the certificate's password, read from this file (never given\n"
     "                     on the command line)\n"
     "  --sign-url URL     where the signed product is described\n"
     "  --timestamp-url URL  an RFC 3161 time-stamp authority for the signature\n",
     RunBuild},
    {"init", "--payload DIR --config FILE [--name \"Product name\"]",
     "write a starting install.cfg for a payload: every folder and file, the main settings "
     "with their defaults",
     "  --payload DIR      the folder of files the set will carry\n"
     "  --config FILE      the install.cfg to write (never overwritten)\n"
     "  --name TEXT        the product's name: install folder, program folder, first header\n"
     "                     (default: the payload folder's name)\n",
     RunInit},
    {"check", "--config FILE --payload DIR",
     "check install.cfg against its payload: errors that make an installation fail, warnings for "
     "what the installer ignores",
     "  --config FILE      the install.cfg to check\n"
     "  --payload DIR      the folder of files the set will carry\n",
     RunCheck},
    {"list", "[--key N] [--json] ARCHIVE|SET", "list the entries of an archive or a segment set",
     kKeyAndJsonOptions, RunList},
    {"test", "[--key N] [--json] ARCHIVE|SET",
     "decode every entry and test its checksum, as the installer would", kKeyAndJsonOptions,
     RunTest},
    {"extract", "[--key N] ARCHIVE|SET DIR",
     "expand an archive or what a set would install below DIR", kKeyOption, RunExtract},
};
// Counted here, where the array's bound is known; the header declares kCommands without one, so
// sizeof would not compile in other files.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

namespace {

// The stream also decides the exit code: help that was asked for goes to stdout and returns 0,
// while a usage error goes to stderr and returns 2.
int Usage(FILE* to) {
  std::fputs(
      "usage: zutset COMMAND [options] [paths]\n"
      "       zutset --help | --version | COMMAND --help\n\ncommands:\n",
      to);
  // Names are padded to 8 columns, which fits the longest, "extract" with 7 letters; a name longer
  // than 8 would push its summary out of line.
  for (const auto& c : kCommands) std::fprintf(to, "  %-8s %s\n", c.Name, c.Summary);
  std::fputs("\n", to);
  for (const auto& c : kCommands) std::fprintf(to, "  zutset %s %s\n", c.Name, c.Usage);
  std::fputs("\nexit codes: 0 done, 1 damaged input or a failed check or write, 2 usage error\n",
             to);
  return to == stdout ? kExitOk : kExitUsage;
}

int CommandHelp(const TCommand& c) {
  std::printf("usage: zutset %s %s\n\n%s\n", c.Name, c.Usage, c.Summary);
  // An empty options text drops the heading, but a null pointer would be dereferenced here, so a
  // command without options needs "".
  if (*c.Options) std::printf("\noptions:\n%s", c.Options);
  std::printf("  --help             this text\n");
  return kExitOk;
}

bool IsHelp(const char* a) { return !std::strcmp(a, "--help") || !std::strcmp(a, "-h"); }

}  // namespace

}  // namespace zut::tool

// Picks the command by its exact name and turns what it throws into exit code 1. Help and version
// requests in first place are answered before a platform is set up, as they need none.
int main(int argc, char** argv) {
  using namespace zut::tool;
  if (argc < 2) return Usage(stderr);
  // The bare word "help" counts only in this place; after a command name it is passed on as an
  // ordinary argument.
  if (IsHelp(argv[1]) || !std::strcmp(argv[1], "help")) return Usage(stdout);
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("zutset %s\n", ZUTSET_VERSION);
    return kExitOk;
  }
  // Has to outlive the scope that refers to it. Locals are destroyed in reverse order, so the
  // scope declared after it ends first, and both last until the command has returned.
  zut::TPosixPlatform platform;
  zut::TPlatformScope scope(platform);
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.Name) != 0) continue;
    // The whole argument list is searched before the command runs, so --help wins wherever it
    // stands, even in the place of an option's value: "zutset build --out --help" prints the help
    // and builds nothing.
    for (int i = 2; i < argc; ++i)
      if (IsHelp(argv[i])) return CommandHelp(c);
    try {
      // The command gets only what follows its name; with argc 2 both pointers are equal and the
      // list is empty.
      return c.Run(TArgs(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      // The message may quote file names or other input, so it goes through PrintableText before
      // it reaches the terminal.
      std::fprintf(stderr, "zutset: %s\n", zut::PrintableText(e.what()).c_str());
      return kExitDamaged;
    }
  }
  // Reached only when no row of the table matched, since a matching one returns from inside the
  // loop.
  std::fprintf(stderr, "zutset: unknown command \"%s\"\n", argv[1]);
  return Usage(stderr);
}
