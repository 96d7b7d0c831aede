// zutset as a setup author meets it off the happy path: output folders, interrupted builds,
// the system's reasons for failed writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zutset_fixture.h"

namespace zut::testing {
namespace {

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using ZutsetAuthorTest = ZutsetSetTest;

TEST_F(ZutsetAuthorTest, OutputFolders) {
  const std::string sample =
      "--config " + Sample("install.cfg") + " --payload " + Sample("payload") + " --payload-only";
  // Relative names, and missing parents made.
  Cwd = Dir;
  for (const char* out : {"o", "new/sub/set", "./dot"}) {
    const TResult r = Zutset("build " + sample + " --out " + out);
    ASSERT_EQ(r.Code, 0) << out << "\n" << r.Err;
    EXPECT_EQ(Names(Dir / out), (std::vector<std::string>{"install.cfg", "zutsetup.001"})) << out;
  }
  Cwd.clear();

  // Refused: the payload itself or a folder in it, a folder below a file (with the reason).
  fs::copy(Sample("payload"), Dir / "payload", fs::copy_options::recursive);
  WriteText(Dir / "file", "x");
  const std::string own = "--config " + Sample("install.cfg") + " --payload " +
                          (Dir / "payload").string() + " --payload-only --out ";
  struct Row {
    std::string out, message;
  };
  const std::vector<Row> rows = {
      {(Dir / "payload").string(), "is in the payload folder"},
      {(Dir / "payload" / "docs" / "set").string(), "is in the payload folder"},
      {(Dir / "payload" / "." / "set").string(), "is in the payload folder"},
      {(Dir / "file" / "set").string(),
       "cannot create the folder " + (Dir / "file" / "set").string() + ": Not a directory"},
  };
  for (const auto& row : rows) {
    const TResult r = Zutset("build " + own + row.out);
    EXPECT_EQ(r.Code, 1) << row.out;
    EXPECT_NE(r.Err.find(row.message), std::string::npos) << row.out << "\n" << r.Err;
  }
  EXPECT_EQ(Names(Dir / "payload"), Names(Sample("payload")));

  // An earlier build's files that this one does not write are gone: the segments beyond the new
  // set's and install.exe of a build with the installer.
  const fs::path set = Dir / "set";
  ASSERT_EQ(BuildSample(set).Code, 0);
  ASSERT_TRUE(fs::exists(set / "zutsetup.003"));
  WriteText(set / "notes.txt", "the author's own");
  TResult r = Zutset("build " + sample + " --out " + set.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Names(set), (std::vector<std::string>{"install.cfg", "notes.txt", "zutsetup.001"}));

  // The author's install.cfg or install.exe in the output folder would be replaced: refused, and
  // kept.
  WriteText(set / "install.cfg", ReadText(Sample("install.cfg")));
  r = Zutset("build --config " + (set / "install.cfg").string() + " --payload " +
             Sample("payload") + " --payload-only --out " + set.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("--config " + (set / "install.cfg").string() +
                       " lies in the output folder, where the build writes the set's own"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(ReadText(set / "install.cfg"), ReadText(Sample("install.cfg")));
  fs::copy_file(Exe, set / "install.exe");
  r = Zutset("build --config " + Sample("install.cfg") + " --payload " + Sample("payload") +
             " --install-exe " + (set / "install.exe").string() + " --out " + set.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("--install-exe " + (set / "install.exe").string() + " lies in the output"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(ReadText(set / "install.exe"), ReadText(Exe));

  // Extraction below a file: the folder and the system's reason.
  const TResult x = Zutset("extract " + set.string() + " " + (Dir / "file" / "x").string());
  EXPECT_EQ(x.Code, 1);
  EXPECT_NE(
      x.Err.find("cannot create the folder " + (Dir / "file" / "x").string() + ": Not a directory"),
      std::string::npos)
      << x.Err;
}

// Runs zutset in the background with its output in files.
pid_t Start(const std::vector<std::string>& args, const fs::path& logs) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open((logs / "bg.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((logs / "bg.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const std::string tool = (logs / "bin" / "zutset").string();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

bool WaitFor(const fs::path& p) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A real signal to a real build: the scratch files and the partial set go, exit code 130; a
// build killed outright leaves its scratch folder, which the next build into that folder clears.
TEST_F(ZutsetAuthorTest, AnInterruptedBuildLeavesNothing) {
  // Enough incompressible files that the build takes a while.
  std::string noise(256 * 1024, '\0');
  for (int f = 0; f < 60; ++f) {
    for (size_t i = 0, x = 977u * f + 1; i < noise.size(); ++i, x = x * 1103515245 + 12345)
      noise[i] = static_cast<char>(x >> 16);
    WriteText(Dir / "big" / ("f" + std::to_string(f / 10)) / ("n" + std::to_string(f)), noise);
  }
  std::string cfg = "[Directories]\nD=<INSTALLDIR>~\n[Files]\n";
  for (int f = 0; f < 60; ++f)
    cfg += "F" + std::to_string(f) + "=n" + std::to_string(f) + "~<INSTALLDIR>\n";
  WriteText(Dir / "big.cfg", cfg);
  const fs::path set = Dir / "set";
  const std::vector<std::string> args = {
      "build", "--config",   (Dir / "big.cfg").string(), "--payload", (Dir / "big").string(),
      "--out", set.string(), "--payload-only",           "--level",   "max"};
  for (const int sig : {SIGINT, SIGTERM, SIGKILL}) {
    fs::remove_all(set);
    const pid_t pid = Start(args, Dir);
    ASSERT_TRUE(WaitFor(set / "zutsetup.tmp" / "arc0")) << sig;
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (sig == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_TRUE(fs::exists(set / "zutsetup.tmp"));
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 130) << sig;
    EXPECT_NE(ReadText(Dir / "bg.err").find("zutset build: interrupted"), std::string::npos)
        << ReadText(Dir / "bg.err");
    EXPECT_EQ(Names(set), std::vector<std::string>{}) << sig;
  }
  // After the kill: the next build into the same folder clears the leftovers and succeeds.
  const TResult r = BuildSample(set);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(fs::exists(set / "zutsetup.tmp"));
  EXPECT_EQ(Zutset("test " + set.string()).Code, 0);
}

// What an author does first: init on a payload of a few hundred files in nested folders, then
// check, build and extract; every payload file is installed, into its own folder.
TEST_F(ZutsetAuthorTest, InitCheckBuildExtract) {
  const fs::path payload = Dir / "My Product";
  int files = 0;
  for (const char* folder : {"", "bin", "docs", "docs/en", "docs/en/img", "data/a", "data/b c"})
    for (int i = 0; i < 50; ++i, ++files)
      WriteText(
          payload / folder / ("f" + std::to_string(files) + (i % 2 ? ".txt" : ".dat")),
          std::string(static_cast<size_t>(1 + files * 7 % 300), static_cast<char>('a' + i % 26)));
  WriteText(payload / "docs" / "empty.txt", "");
  ++files;
  const fs::path cfg = Dir / "install.cfg";
  const std::string init = "init --payload \"" + payload.string() + "\" --config " + cfg.string();
  TResult r = Zutset(init + " --name \"Product X\"");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("7 folder(s), " + std::to_string(files) + " file(s)"), std::string::npos)
      << r.Out;
  const std::string text = ReadText(cfg);
  for (const char* line :
       {"Install Dir=Product X\r\n", "Header=Product X\r\n", "Add to Program Files=1\r\n",
        "Show Warning Screen=0\r\n", "Show Re-Boot=0\r\n", "; Licence page: none;",
        "Dir1=<INSTALLDIR>~\r\n", "=<SUBDATA_B_C>~data\\b c\r\n", "; Link1=", "; Ini1="})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Never over an existing file; the payload's problems stop it.
  r = Zutset(init);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("exists already"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadText(cfg), text);
  // Files of one name in two folders: init names the one below by its path, check accepts both.
  WriteText(Dir / "twice" / "a.txt", "1");
  WriteText(Dir / "twice" / "sub" / "a.txt", "2");
  r = Zutset("init --payload " + (Dir / "twice").string() + " --config " +
             (Dir / "t.cfg").string());
  EXPECT_EQ(r.Code, 0) << r.Err;
  for (const char* line : {"File1=a.txt~<INSTALLDIR>\r\n", "File2=sub\\a.txt~<SUBSUB>\r\n"})
    EXPECT_NE(ReadText(Dir / "t.cfg").find(line), std::string::npos) << ReadText(Dir / "t.cfg");
  r = Zutset("check --config " + (Dir / "t.cfg").string() + " --payload " +
             (Dir / "twice").string());
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;

  r = Zutset("check --config " + cfg.string() + " --payload \"" + payload.string() + "\"");
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_NE(r.Out.find("0 error(s), 0 warning(s)"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Licence page: none"), std::string::npos) << r.Out;
  const fs::path set = Dir / "set";
  r = Zutset("build --config " + cfg.string() + " --payload \"" + payload.string() +
             "\" --payload-only --disk-size 20000 --out " + set.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  ASSERT_EQ(Zutset("test " + set.string()).Code, 0);
  // The set's copy, with the records the build adds, passes as well.
  r = Zutset("check --config " + (set / "install.cfg").string() + " --payload \"" +
             payload.string() + "\"");
  EXPECT_NE(r.Out.find("0 error(s), 0 warning(s)"), std::string::npos) << r.Out;
  ASSERT_EQ(Zutset("extract " + set.string() + " " + (Dir / "x").string()).Code, 0);
  ExpectSameTree(Dir / "x" / "My Product", payload);

  // Each [Files] entry puts its file into the folder its directory key names, as in the payload.
  std::map<std::string, std::string> folders;
  std::set<std::string> installed;
  std::istringstream lines(text);
  std::string section, line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    const std::string value = line.substr(line.find('=') + 1);
    const size_t tilde = value.find('~');
    if (section == "[Directories]") folders[value.substr(0, tilde)] = value.substr(tilde + 1);
    if (section != "[Files]") continue;
    const std::string key = value.substr(tilde + 1);
    ASSERT_EQ(folders.count(key), 1u) << line;
    std::string folder = folders[key];
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const fs::path source = payload / folder / value.substr(0, tilde);
    EXPECT_TRUE(fs::is_regular_file(source)) << line;
    installed.insert(source.string());
  }
  EXPECT_EQ(installed.size(), static_cast<size_t>(files));
}

// A key its section does not have is a warning to check and stops a build, unless the build is
// told to allow it: the installer would ignore a misspelt key without a word.
TEST_F(ZutsetAuthorTest, UnknownKeysStopTheBuild) {
  const std::string sample = ReadText(Sample("install.cfg"));
  struct Row {
    std::string from, to, message;
  };
  const std::vector<Row> rows = {
      {"Launch=", "Lanch=",
       "unknown key \"Lanch\": the installer ignores it (did you mean \"Launch\"?)"},
      {"[Files - OverWrite]", "[Files - OverWrite]\nFlie #0=1",
       "Flie #0: matches no [Files] entry"},
  };
  for (const Row& row : rows) {
    std::string text = sample;
    text.replace(text.find(row.from), row.from.size(), row.to);
    const fs::path cfg = Dir / "install.cfg";
    WriteText(cfg, text);
    const std::string args = "--config " + cfg.string() + " --payload " + Sample("payload");
    TResult r = Zutset("check " + args);
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_NE(r.Out.find("warning: ["), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(row.message), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("; zutset build stops on it (--allow-unknown-keys builds anyway)"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("Licence page: the wizard shows license.txt"), std::string::npos);
    const fs::path set = Dir / "set";
    r = Zutset("build " + args + " --payload-only --out " + set.string());
    EXPECT_EQ(r.Code, 1) << r.Err;
    EXPECT_NE(r.Err.find("error: ["), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(row.message), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(set / "zutsetup.001")) << row.to;
    r = Zutset("build " + args + " --payload-only --allow-unknown-keys --out " + set.string());
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Err.find("warning: ["), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::exists(set / "zutsetup.001")) << row.to;
    fs::remove_all(set);
  }
}

// The disks' programs are 32-bit GUI programs; anything else is named for what it is.
TEST_F(ZutsetAuthorTest, TheInstallersMustBe32BitGuiPrograms) {
  struct Row {
    std::string file, what;
  };
  const std::vector<Row> rows = {
      {MinimalProgram(4000, 0x8664),
       "is a 64-bit Windows GUI program (x86-64), not a 32-bit "
       "Windows GUI program (a 64-bit one passes with --allow-64-bit"},
      {MinimalProgram(4000, 0x14C, 3), "is a 32-bit Windows console program, not"},
      {MinimalProgram(4000, 0x14C, 2, 0x2102), "is a 32-bit Windows DLL, not"},
      {MinimalProgram(4000, 0xAA64, 2), "is an ARM64 Windows GUI program for another machine"},
      {"MZ" + std::string(200, 'x'), "is an MS-DOS program"},
      {"just some text\n", "is a text file, not a program"},
      {"", "is an empty file"},
  };
  const fs::path program = Dir / "program.exe";
  const std::string base = "build --config " + Sample("install.cfg") + " --payload " +
                           Sample("payload") + " --out " + (Dir / "set").string();
  for (const auto& row : rows) {
    WriteText(program, row.file);
    for (const std::string option : {"--install-exe", "--uninstaller"}) {
      const std::string extra = option == "--uninstaller" ? " --payload-only" : "";
      const TResult r = Zutset(base + " " + option + " " + program.string() + extra);
      EXPECT_EQ(r.Code, 1) << option << " " << row.what;
      EXPECT_NE(r.Err.find(option + " " + program.string() + " " + row.what), std::string::npos)
          << r.Err;
      EXPECT_FALSE(fs::exists(Dir / "set" / "zutsetup.001"));
    }
  }
  // 64-bit ones on request, for tests under a 64-bit Wine.
  WriteText(program, MinimalProgram(4000, 0x8664));
  const TResult r = Zutset(base + " --install-exe " + program.string() + " --uninstaller " +
                           program.string() + " --allow-64-bit");
  EXPECT_EQ(r.Code, 0) << r.Err;
}

// Without options the release programs come from beside zutset (an installed one), or from the
// win32 tree beside its build tree (build/win32 for build/host/tools/zutset/zutset).
TEST_F(ZutsetAuthorTest, BuildFindsTheReleasePrograms) {
  const fs::path hostTool = Dir / "b" / "host" / "tools" / "zutset" / "zutset";
  fs::create_directories(hostTool.parent_path());
  fs::copy_file(Tool, hostTool);
  WriteText(Dir / "b" / "win32" / "install.exe", MinimalProgram(2100));
  WriteText(Dir / "b" / "win32" / "uninstaller.exe", MinimalProgram(3100));
  WriteText(Dir / "bin" / "install.exe", MinimalProgram(2200));
  WriteText(Dir / "bin" / "uninstaller.exe", MinimalProgram(3200));
  const std::string args = " build --config " + Sample("install.cfg") + " --payload " +
                           Sample("payload") + " --out " + (Dir / "set").string();
  for (const fs::path& tool : {hostTool, Tool}) {
    const fs::path folder = tool == hostTool ? Dir / "b" / "win32" : Dir / "bin";
    Tool = tool;
    const TResult r = Zutset(args);
    ASSERT_EQ(r.Code, 0) << tool << "\n" << r.Err;
    EXPECT_EQ(ReadText(Dir / "set" / "install.exe"), ReadText(folder / "install.exe"));
    EXPECT_NE(r.Out.find("(" + std::to_string(fs::file_size(folder / "uninstaller.exe")) +
                         " bytes, " + (folder / "uninstaller.exe").string() + ") added"),
              std::string::npos)
        << r.Out;
  }
}

// list of a set shows what list of an archive shows; --json gives scripts the same; something
// that is neither an archive nor a set is an error.
TEST_F(ZutsetAuthorTest, ListAndTestForPeopleAndScripts) {
  const fs::path set = Dir / "set";
  fs::copy(Sample("payload"), Dir / "payload", fs::copy_options::recursive);
  fs::last_write_time(Dir / "payload" / "readme.txt",
                      fs::last_write_time(Dir / "payload" / "readme.txt"));  // kept as it is
  fs::permissions(Dir / "payload" / "readme.txt", fs::perms::owner_write, fs::perm_options::remove);
  TResult r = Zutset("build --config " + Sample("install.cfg") + " --payload " +
                     (Dir / "payload").string() + " --out " + set.string() +
                     " --payload-only --disk-size 1.44m");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("warning: --disk-size 1474560 is more than a formatted 1.44 MB floppy"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("segment(s) of at most 1474560 bytes"), std::string::npos) << r.Out;

  r = Zutset("list " + set.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("  Size     Packed Method Date                Attr Lock Name\n"),
            std::string::npos)
      << r.Out;
  // Size, packed size, method (the default), the file's date, read-only and archive attributes,
  // not locked.
  const size_t at = r.Out.find(" readme.txt\n");
  ASSERT_NE(at, std::string::npos) << r.Out;
  const std::string line = r.Out.substr(r.Out.rfind('\n', at) + 1, at - r.Out.rfind('\n', at));
  EXPECT_NE(line.find(" 836 "), std::string::npos) << line;
  EXPECT_NE(line.find(" lzma   "), std::string::npos) << line;
  EXPECT_NE(line.find(" R--A no  "), std::string::npos) << line;
  EXPECT_NE(line.find(" 20"), std::string::npos) << line;

  r = Zutset("list --json " + set.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("{\"kind\":\"set\",\"path\":\"" + set.string() + "\",\"ok\":true,", 0), 0u)
      << r.Out;
  for (const char* part : {"\"checked\":true", "\"entries\":6", "\"template\":\"payload\\\\*.*\"",
                           "{\"name\":\"readme.txt\",\"size\":836,",
                           "\"attributes\":\"R--A\",\"locked\":false,"
                           "\"installed\":true}"})
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
  EXPECT_EQ(r.Out.back(), '\n');
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1);

  r = Zutset("test --json " + set.string());
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("{\"kind\":\"set\",", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("\"ok\":true"), std::string::npos) << r.Out;
  fs::remove(set / "zutsetup.001");
  r = Zutset("test --json " + set.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("\"ok\":false"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"error\":\"segment zutsetup.001 is missing"), std::string::npos) << r.Out;
  EXPECT_EQ(Zutset("extract --json " + set.string() + " " + (Dir / "x").string()).Code, 2);

  // Not an archive and not a set: a clear error for each command.
  WriteText(Dir / "notes.txt", "a few words\n");
  WriteText(Dir / "empty", "");
  for (const char* command : {"list", "test", "extract"})
    for (const char* file : {"notes.txt", "empty"}) {
      const std::string extra = std::string(command) == "extract" ? " " + (Dir / "y").string() : "";
      r = Zutset(std::string(command) + " " + (Dir / file).string() + extra);
      EXPECT_EQ(r.Code, 1) << command << " " << file;
      EXPECT_NE(r.Err.find("is neither an archive (no \"KOVA\" signature) nor a segment set"),
                std::string::npos)
          << r.Err;
    }
  r = Zutset("list " + (Dir / "nothing.arc").string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("nothing.arc: No such file or directory"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace zut::testing
