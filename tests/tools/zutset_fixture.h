// The fixture of the zutset tests: a temporary folder, zutset run through the shell with its
// exit code, stdout and stderr, and small helpers for files and sets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "compress/compress.h"
#include "platform/posix/posix_platform.h"
#include "support/minimal_program.h"
#include "support/text_files.h"

namespace zut::testing {

namespace fs = std::filesystem;

struct TResult {
  int Code = -1;
  std::string Out, Err;
};

using testing_support::ReadText;
using testing_support::WriteText;

class ZutsetSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zutset-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    Exe = Dir / "install.exe";
    WriteText(Exe, MinimalProgram(2000));
    // A copy of zutset of its own: no release programs beside it, whatever trees are built.
    Tool = Dir / "bin" / "zutset";
    fs::create_directories(Tool.parent_path());
    std::error_code ec;
    fs::create_hard_link(ZUTSET_EXE, Tool, ec);
    if (ec) fs::copy_file(ZUTSET_EXE, Tool);
    fs::create_directories(Dir / "tmp");
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Runs zutset with stdin from /dev/null (not a terminal: no question waits for an answer),
  // with a temporary folder of its own, which it must leave empty however it ends.
  TResult Zutset(const std::string& args) {
    const fs::path out = Dir / "stdout", err = Dir / "stderr";
    const std::string cmd = (Cwd.empty() ? "" : "cd " + Cwd.string() + " && ") +
                            "TMPDIR=" + (Dir / "tmp").string() + " timeout 60 " + Tool.string() +
                            " " + args + " >" + out.string() + " 2>" + err.string() + " </dev/null";
    const int status = std::system(cmd.c_str());
    TResult r;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadText(out);
    r.Err = ReadText(err);
    EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << "left behind by zutset " << args;
    return r;
  }

  // A one-segment set of the archive file arc under the template C:\APP\*.*, naming names.
  fs::path SetOf(const fs::path& arc, const std::vector<std::string>& names,
                 const std::string& folder = "set") {
    TPosixPlatform host;
    TPlatformScope scope(host);
    TSegSetArchive a;
    a.Template = "C:\\APP\\*.*";
    a.ScanNames = names;
    a.ArchivePath = arc.string();
    TSegSetOptions o;
    o.OutDir = (Dir / folder).string();
    fs::create_directories(o.OutDir);
    WriteSegmentSet(o, {a});
    return o.OutDir;
  }

  TResult BuildSample(const fs::path& set, const std::string& extra = "") {
    return Zutset("build --config " + Sample("install.cfg") + " --payload " + Sample("payload") +
                  " --out " + set.string() + " --disk-size 8192 --install-exe " + Exe.string() +
                  " " + extra);
  }

  static std::string Sample(const std::string& rel) {
    return (fs::path(ZUT_SAMPLE_DIR) / rel).string();
  }

  static void ExpectSameTree(const fs::path& a, const fs::path& b) {
    std::vector<std::string> fa, fb;
    for (const auto& e : fs::recursive_directory_iterator(a))
      if (e.is_regular_file()) fa.push_back(fs::relative(e.path(), a).string());
    for (const auto& e : fs::recursive_directory_iterator(b))
      if (e.is_regular_file()) fb.push_back(fs::relative(e.path(), b).string());
    std::sort(fa.begin(), fa.end());
    std::sort(fb.begin(), fb.end());
    ASSERT_EQ(fa, fb);
    for (const auto& f : fa) EXPECT_EQ(ReadText(a / f), ReadText(b / f)) << f;
  }

  // The set as another writer would make it: no segment check record in install.cfg.
  static void RemoveRecord(const fs::path& set) {
    std::string text = ReadText(set / "install.cfg");
    text.erase(text.find("\r\n[Segment Check]"));
    WriteText(set / "install.cfg", text + "\r\n");
  }

  fs::path Dir, Exe;
  fs::path Cwd;   // where zutset runs; empty: here
  fs::path Tool;  // the zutset that runs
};

}  // namespace zut::testing
