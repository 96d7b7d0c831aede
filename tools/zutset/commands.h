// The subcommands of zutset. main.cpp dispatches through kCommands; each command parses its own
// options and paths and returns the process exit code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "compress/archive_format.h"
#include "config/config_check.h"
#include "platform/stream.h"

namespace zut::tool {

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;  // damaged or unreadable input, or a failed write
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // SIGINT or SIGTERM, as shells report 128 + SIGINT

using TArgs = std::vector<std::string>;

struct TCommand {
  const char* Name;
  const char* Usage;    // one line: the arguments after the command name
  const char* Summary;  // one line: what the command does
  const char* Options;  // one line per option, or empty
  int (*Run)(const TArgs& args);
};

extern const TCommand kCommands[];
extern const size_t kCommandCount;

// Options come after the subcommand and before the paths: "--key N", "--json".
struct TToolOptions {
  int32_t Key = 0;
  bool Json = false;  // one JSON object on stdout instead of the text (list and test)
  std::vector<std::string> Paths;
};
// false with a message in error on a usage error.
bool ParseToolOptions(const TArgs& args, TToolOptions& out, std::string& error);

// Shared by the archive and set commands (archive_commands.cpp).
// A stored name as a relative path that cannot leave the target folder: no drive, no root, no
// "." or ".." parts, no empty parts; "\" and "/" both separate. Empty when nothing is left, and
// for a name with control characters, which no Windows file name holds.
std::string SafeRelativePath(const std::string& stored);
bool HasControlChars(const std::string& text);
// One entry as list prints it: the column header, the columns, and as a JSON object (extra: more
// members, each starting with a comma).
std::string EntryColumnsHeader();
std::string EntryColumns(const TCompressedFileInfo& info, const std::string& name);
std::string EntryJson(const TCompressedFileInfo& info, const std::string& name,
                      const std::string& extra = "");
// A text as a JSON string: quoted, escaped, UTF-8 as it is; a byte that is not part of UTF-8 is
// taken as Latin-1.
std::string JsonText(const std::string& text);
// The method's name ("lzma", "lh5"), or "#n" for a method byte that selects no decoder.
std::string MethodName(TCompressionMethod m);
// The methods zutset build offers, newest first ("lzma, lh7, lh5, lzh, rle, none").
std::string SelectableMethodNames();
// The message of an exception, and for a failed file or folder operation (open, create, read,
// write, make a folder) the system's reason: "Cannot create file x: Permission denied".
// Control characters in it are shown as PrintableText shows them.
std::string WithReason(const std::exception& e);

// Single archive files (archive_commands.cpp); a segment set is handed to the set commands.
int RunList(const TArgs& args);
int RunTest(const TArgs& args);
int RunExtract(const TArgs& args);

// Segment sets (set_commands.cpp): a segment file of a set, or the folder holding one.
bool IsSegmentSetPath(const std::string& path);
int RunSetList(const TToolOptions& options);
int RunSetTest(const TToolOptions& options);
int RunSetExtract(const TToolOptions& options);

// Making an installation set (build_command.cpp).
int RunBuild(const TArgs& args);
// --disk-size: bytes, or with k (1024 bytes) or m (1000 k, the floppy megabyte: 1.44m is 1440k).
bool ParseDiskSize(const std::string& text, int64_t& bytes);
// A warning when the size lies above what a formatted floppy of about that size holds; or empty.
std::string DiskSizeWarning(int64_t bytes);

// A starting install.cfg for a payload (init_command.cpp).
int RunInit(const TArgs& args);

// Checking install.cfg against its payload (check_command.cpp).
int RunCheck(const TArgs& args);
// A finding as printed: the file it is about (install.cfg, or a payload file) as a host path.
std::string ShownFinding(const std::string& config, const TSetupFinding& f);

}  // namespace zut::tool
