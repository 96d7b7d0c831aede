// The subcommands of zutset. main.cpp dispatches through kCommands; each command parses its own
// options and paths and returns the process exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compress/archive_format.h"
#include "platform/stream.h"

namespace zut::tool {

constexpr int kExitOk = 0;
constexpr int kExitDamaged = 1;  // damaged or unreadable input, or a failed write
constexpr int kExitUsage = 2;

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

// Options come after the subcommand and before the paths: "--key N".
struct TToolOptions {
  int32_t Key = 0;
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
// The method's name ("lzma", "lh5"), or "#n" for a method byte that selects no decoder.
std::string MethodName(TCompressionMethod m);
// The methods zutset build offers, newest first ("lzma, lh7, lh5, lzh, rle, none").
std::string SelectableMethodNames();
// A stored name as it may be printed: control characters shown as \xNN.
std::string Shown(const std::string& name);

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

// Checking install.cfg against its payload (check_command.cpp).
int RunCheck(const TArgs& args);

}  // namespace zut::tool
