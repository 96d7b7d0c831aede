// zutset build / list / test / extract on segment sets, end to end through the command line on
// host files, including damaged and incomplete sets and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "support/set_patch.h"
#include "zutset_fixture.h"

namespace zut::testing {
namespace {

TEST_F(ZutsetSetTest, BuildListTestExtractTheSample) {
  const fs::path set = Dir / "set";
  const TResult b = BuildSample(set);
  ASSERT_EQ(b.Code, 0) << b.Err;
  EXPECT_NE(b.Out.find("segment 1 is limited to"), std::string::npos) << b.Out;
  EXPECT_EQ(ReadText(set / "install.exe"), ReadText(Exe));
  // install.cfg is the author's (UTF-8, now with the byte-order mark), with the segment check
  // record added.
  const std::string cfg = ReadText(set / "install.cfg");
  EXPECT_EQ(cfg.rfind(kUtf8Bom + ReadText(Sample("install.cfg")), 0), 0u) << cfg;
  EXPECT_NE(cfg.find("[Segment Check]\r\nzutsetup.001="), std::string::npos) << cfg;
  // Segments of at most the disk size; disk 1 also carries install.exe and install.cfg.
  int segments = 0;
  for (int n = 1; fs::exists(set / ("zutsetup.00" + std::to_string(n))); ++n) {
    const auto size = fs::file_size(set / ("zutsetup.00" + std::to_string(n)));
    EXPECT_LE(size, 8192u);
    if (n == 1) {
      EXPECT_LE(size + fs::file_size(set / "install.exe") + fs::file_size(set / "install.cfg"),
                8192u);
    }
    ++segments;
  }
  EXPECT_GE(segments, 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(set), fs::directory_iterator()), segments + 2)
      << "nothing else is left in the output folder";

  for (const std::string& path : {set.string(), (set / "zutsetup.002").string()}) {
    const TResult l = Zutset("list " + path);
    ASSERT_EQ(l.Code, 0) << l.Err;
    // One archive of the whole payload (set revision 2), its files by their paths in it.
    for (const char* name : {"template \"payload\\*.*\"", "license.txt", "logo.bmp", "readme.txt",
                             "settings.ini", "docs\\manual.txt", "docs\\changes.txt"})
      EXPECT_NE(l.Out.find(name), std::string::npos) << name << " in\n" << l.Out;
  }
  const TResult t = Zutset("test " + set.string());
  EXPECT_EQ(t.Code, 0) << t.Err;
  EXPECT_NE(t.Out.find("OK: 6 entries in 1 archive(s), " + std::to_string(segments) +
                       " segment(s) read, sizes and CRC-32C as the set's record has them"),
            std::string::npos)
      << t.Out;

  const TResult x = Zutset("extract " + set.string() + " " + (Dir / "x").string());
  ASSERT_EQ(x.Code, 0) << x.Err;
  ExpectSameTree(Dir / "x" / "payload", Sample("payload"));
}

// The uninstaller joins the payload's top folder, and the set's install.cfg (not the author's)
// gets the [Files] entry that puts it into the install folder.
TEST_F(ZutsetSetTest, BuildAddsTheUninstaller) {
  const fs::path uninstaller = Dir / "bin" / "uninstaller.exe";
  WriteText(uninstaller, MinimalProgram(3002));
  const fs::path set = Dir / "set";
  TResult b = BuildSample(set, "--uninstaller " + uninstaller.string());
  ASSERT_EQ(b.Code, 0) << b.Err;
  EXPECT_NE(b.Out.find("uninstaller.exe (3002 bytes, " + uninstaller.string() +
                       ") added to the payload, and [Files] "
                       "Uninstaller=uninstaller.exe~<INSTALLDIR> to the set's install.cfg"),
            std::string::npos)
      << b.Out;
  const std::string cfg = ReadText(set / "install.cfg");
  EXPECT_NE(cfg.find("File6=changes.txt~<SUBDOCS>\r\nUninstaller=uninstaller.exe~<INSTALLDIR>\r\n"),
            std::string::npos)
      << cfg;
  EXPECT_EQ(ReadText(Sample("install.cfg")).find("uninstaller"), std::string::npos);
  EXPECT_LE(fs::file_size(set / "zutsetup.001") + fs::file_size(set / "install.exe") +
                fs::file_size(set / "install.cfg"),
            8192u);
  ASSERT_EQ(Zutset("extract " + set.string() + " " + (Dir / "x").string()).Code, 0);
  EXPECT_EQ(ReadText(Dir / "x" / "payload" / "uninstaller.exe"), ReadText(uninstaller));

  // A configuration that names it already is shipped as it stands.
  std::string config = ReadText(Sample("install.cfg"));
  config.insert(config.find("[Files - OverWrite]"), "Mine=UNINSTALLER.EXE~<INSTALLDIR>\r\n");
  WriteText(Dir / "named.cfg", config);
  b = Zutset("build --config " + (Dir / "named.cfg").string() + " --payload " + Sample("payload") +
             " --out " + set.string() + " --install-exe " + Exe.string() + " --uninstaller " +
             uninstaller.string());
  ASSERT_EQ(b.Code, 0) << b.Err;
  // (The set's integrity record follows what the author wrote.)
  EXPECT_EQ(ReadText(set / "install.cfg").substr(0, config.size() + 3), kUtf8Bom + config);
  EXPECT_NE(b.Out.find("uninstaller.exe (3002 bytes"), std::string::npos) << b.Out;

  // Refused: a missing file, and a second uninstaller beside the payload's own.
  b = BuildSample(set, "--uninstaller " + (Dir / "nowhere.exe").string());
  EXPECT_EQ(b.Code, 1);
  EXPECT_NE(b.Err.find("uninstaller not found"), std::string::npos) << b.Err;
  fs::copy(Sample("payload"), Dir / "payload", fs::copy_options::recursive);
  WriteText(Dir / "payload" / "uninstaller.exe", "MZ");
  b = Zutset("build --config " + Sample("install.cfg") + " --payload " +
             (Dir / "payload").string() + " --out " + set.string() + " --install-exe " +
             Exe.string() + " --uninstaller " + uninstaller.string());
  EXPECT_EQ(b.Code, 1);
  EXPECT_NE(b.Err.find("holds an uninstaller.exe of its own"), std::string::npos) << b.Err;

  // The payload's own uninstaller is shipped as it is, and gets its [Files] entry too.
  b = Zutset("build --config " + Sample("install.cfg") + " --payload " +
             (Dir / "payload").string() + " --out " + set.string() + " --install-exe " +
             Exe.string());
  ASSERT_EQ(b.Code, 0) << b.Err;
  EXPECT_NE(b.Out.find("the payload's uninstaller.exe: [Files] "
                       "Uninstaller=uninstaller.exe~<INSTALLDIR> added to the set's install.cfg"),
            std::string::npos)
      << b.Out;
  EXPECT_NE(ReadText(set / "install.cfg").find("Uninstaller=uninstaller.exe~<INSTALLDIR>\r\n"),
            std::string::npos);
  ASSERT_EQ(Zutset("extract " + set.string() + " " + (Dir / "y").string()).Code, 0);
  EXPECT_EQ(ReadText(Dir / "y" / "payload" / "uninstaller.exe"), "MZ");
}

TEST_F(ZutsetSetTest, EveryMethodRoundTrips) {
  for (const std::string method : {"lzma", "lh5", "lh7", "lzh", "rle", "none"}) {
    const fs::path set = Dir / ("set-" + method);
    const TResult b = BuildSample(set, "--method " + method);
    ASSERT_EQ(b.Code, 0) << method << ": " << b.Err;
    if (method == "lh5" || method == "lh7" || method == "lzma") {
      // The text files shrink with each; list names the method of each entry.
      const TResult l = Zutset("list " + set.string());
      const size_t name = l.Out.find(" readme.txt\n");
      ASSERT_NE(name, std::string::npos) << l.Out;
      const std::string line =
          l.Out.substr(l.Out.rfind('\n', name) + 1, name - l.Out.rfind('\n', name));
      EXPECT_NE(line.find(" " + method + " "), std::string::npos) << line;
    }
    const TResult t = Zutset("test " + set.string());
    EXPECT_EQ(t.Code, 0) << method << ": " << t.Err;
    const fs::path x = Dir / ("x-" + method);
    ASSERT_EQ(Zutset("extract " + set.string() + " " + x.string()).Code, 0) << method;
    ExpectSameTree(x / "payload", Sample("payload"));
  }
}

TEST_F(ZutsetSetTest, BuildInputChecks) {
  const fs::path set = Dir / "set";
  const std::string cfg = Sample("install.cfg"), payload = Sample("payload");
  WriteText(Dir / "odd.cfg", "[Files]\nF1=readme.txt~<INSTALLDIR>\nF2=absent.dll~<INSTALLDIR>\n");
  WriteText(Dir / "bad-payload" / "ok.txt", "ok");
  WriteText(Dir / "bad-payload" / "trailing. ", "x");
  // One name in two folders: a bare name cannot say which is meant.
  WriteText(Dir / "dup" / "one" / "a.txt", "1");
  WriteText(Dir / "dup.cfg", "[Directories]\nD=<INSTALLDIR>\n[Files]\nF=a.txt~<INSTALLDIR>\n");
  // A configuration of one file, and a payload that does not shrink.
  WriteText(Dir / "small.cfg", "[Directories]\nD=<INSTALLDIR>\n[Files]\nF=n~<INSTALLDIR>\n");
  std::string noise(80000, '\0');
  for (size_t i = 0, x = 12345; i < noise.size(); ++i, x = x * 1103515245 + 12345)
    noise[i] = static_cast<char>(x >> 16);
  WriteText(Dir / "noise" / "n", noise);
  WriteText(Dir / "dup" / "sub" / "A.TXT", "2");
  struct Row {
    std::string args, message;
  };
  const std::vector<Row> rows = {
      {"--payload " + payload + " --out " + set.string(), "--config install.cfg is required"},
      {"--config " + (Dir / "nope.cfg").string() + " --payload " + payload + " --out " +
           set.string(),
       "configuration not found"},
      {"--config " + cfg + " --payload " + (Dir / "nothing").string() + " --out " + set.string(),
       "payload folder not found"},
      {"--config " + (Dir / "odd.cfg").string() + " --payload " + payload + " --out " +
           set.string(),
       "\"absent.dll\" is not in the payload"},
      {"--config " + cfg + " --payload " + payload + " --out " + set.string() + " --method zip",
       "unknown method \"zip\""},
      {"--config " + cfg + " --payload " + payload + " --out " + set.string() +
           " --disk-size 2500 --install-exe " + Exe.string(),
       "leave no room for segment 1"},
      {"--config " + cfg + " --payload " + payload + " --out " + set.string() +
           " --disk-size 1.44MB",
       "--disk-size wants a number of bytes"},
      {"--config " + (Dir / "odd.cfg").string() + " --payload " + (Dir / "bad-payload").string() +
           " --out " + set.string(),
       "name not usable on Windows"},
      {"--config " + (Dir / "dup.cfg").string() + " --payload " + (Dir / "dup").string() +
           " --out " + set.string(),
       "\"a.txt\" could be any of 2 payload files (one\\a.txt, sub\\A.TXT): name the one meant"},
      {"--config " + (Dir / "small.cfg").string() + " --payload " + (Dir / "noise").string() +
           " --out " + set.string() + " --disk-size 72",
       "the installer asks for at most 999"},
  };
  for (const auto& row : rows) {
    // These sets need no installer on disk 1.
    const bool exe = row.args.find("--install-exe") != std::string::npos;
    const TResult r = Zutset("build " + row.args + (exe ? "" : " --payload-only"));
    EXPECT_NE(r.Code, 0) << row.args;
    EXPECT_NE(r.Err.find(row.message), std::string::npos) << row.args << "\n" << r.Err;
    EXPECT_FALSE(fs::exists(set / "zutsetup.001")) << row.args;
  }
}

// Disks that cannot start are made only on request; the level and the ratio.
TEST_F(ZutsetSetTest, BuildFindsTheInstallerOrIsToldToGoWithout) {
  const fs::path set = Dir / "set";
  const std::string base = "build --config " + Sample("install.cfg") + " --payload " +
                           Sample("payload") + " --out " + set.string() + " --disk-size 8192";
  TResult r = Zutset(base);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("--install-exe PATH"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("--payload-only"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(set / "zutsetup.001"));

  EXPECT_EQ(Zutset(base + " --payload-only --install-exe " + Exe.string()).Code, 2);
  r = Zutset(base + " --payload-only --level turbo");
  EXPECT_EQ(r.Code, 2);
  EXPECT_NE(r.Err.find("unknown level \"turbo\""), std::string::npos) << r.Err;

  for (const char* level : {"fast", "normal", "max"}) {
    r = Zutset(base + " --payload-only --level " + level);
    ASSERT_EQ(r.Code, 0) << level << r.Err;
    EXPECT_NE(r.Out.find("ratio 0."), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(set / "install.exe"));
    EXPECT_EQ(Zutset("test " + set.string()).Code, 0) << level;
  }
}

// Usage the way people expect of a command: help everywhere, a version, no progress when the
// output is not a terminal.
TEST_F(ZutsetSetTest, HelpAndVersion) {
  TResult r = Zutset("--help");
  EXPECT_EQ(r.Code, 0);
  for (const char* c : {"init", "build", "check", "list", "test", "extract"})
    EXPECT_NE(r.Out.find(std::string("zutset ") + c + " "), std::string::npos) << c;
  for (const char* c : {"init", "build", "check", "list", "test", "extract"}) {
    r = Zutset(std::string(c) + " --help");
    EXPECT_EQ(r.Code, 0) << c << r.Err;
    EXPECT_NE(r.Out.find(std::string("usage: zutset ") + c), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("--help"), std::string::npos) << c;
  }
  r = Zutset("build --help");
  for (const char* o : {"--config", "--payload", "--out", "--method", "--level", "--disk-size",
                        "--install-exe", "--payload-only", "--allow-64-bit"})
    EXPECT_NE(r.Out.find(o), std::string::npos) << o;
  for (const char* c : {"list", "test"})
    EXPECT_NE(Zutset(std::string(c) + " --help").Out.find("--json"), std::string::npos) << c;
  r = Zutset("--version");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out.rfind("zutset ", 0), 0u) << r.Out;
  EXPECT_EQ(Zutset("frobnicate").Code, 2);

  ASSERT_EQ(BuildSample(Dir / "set").Code, 0);
  r = BuildSample(Dir / "set");
  EXPECT_EQ(r.Err.find('\r'), std::string::npos) << "a progress line on a pipe";
}

// zutset check, and the same checks at the start of build.
TEST_F(ZutsetSetTest, CheckReportsLinesAndStopsTheBuild) {
  TResult r = Zutset("check --config " + Sample("install.cfg") + " --payload " + Sample("payload"));
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_NE(r.Out.find("0 error(s), 0 warning(s)"), std::string::npos) << r.Out;

  const fs::path cfg = Dir / "install.cfg";
  WriteText(cfg,
            "[Directories]\nD1=<INSTALLDIR>~\n[Files]\nF1=readme.txt~<INSTALLDIR>\n"
            "F2=readme.txt~<ELSEWHERE>\n[Setup - Main]\nLaunch=<INSTALLDIR>run.exe\n");
  r = Zutset("check --config " + cfg.string() + " --payload " + Sample("payload"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find(cfg.string() + ":5: warning: [Files] F2="), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(cfg.string() + ":7: error: [Setup - Main] Launch="), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("1 error(s), 1 warning(s)"), std::string::npos) << r.Out;

  r = Zutset("build --config " + cfg.string() + " --payload " + Sample("payload") + " --out " +
             (Dir / "set").string() + " --payload-only");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find(":7: error:"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(Dir / "set" / "zutsetup.001"));

  EXPECT_EQ(Zutset("check --config " + cfg.string()).Code, 2);
  EXPECT_EQ(Zutset("check --payload").Code, 2);
  EXPECT_EQ(
      Zutset("check --config " + (Dir / "no.cfg").string() + " --payload " + Sample("payload"))
          .Code,
      1);
}

TEST_F(ZutsetSetTest, DamagedAndIncompleteSets) {
  const fs::path set = Dir / "set";
  ASSERT_EQ(BuildSample(set).Code, 0);
  const auto copy = [&](const std::string& name) {
    const fs::path d = Dir / name;
    fs::copy(set, d);
    return d;
  };

  // A changed byte inside the big entry's data: the record names the segment; without the record
  // the entry's checksum finds it, named by its segments, archive and entry.
  fs::path bad = copy("bad");
  {
    std::fstream f(bad / "zutsetup.002", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4000);
    f.put('\x5A');
  }
  TResult r;
  for (const char* cmd : {"test ", "extract "}) {
    r = Zutset(cmd + bad.string() + (*cmd == 'e' ? " " + (Dir / "bx").string() : ""));
    EXPECT_EQ(r.Code, 1) << cmd;
    EXPECT_NE(r.Err.find("zutset: segment zutsetup.002 is damaged (CRC-32C "), std::string::npos)
        << r.Err;
  }
  EXPECT_TRUE(fs::is_empty(Dir / "bx")) << "no file is extracted from a damaged segment";
  RemoveRecord(bad);
  r = Zutset("test " + bad.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("segments zutsetup.001 to zutsetup.003"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("archive 0 (payload\\*.*)"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("entry logo.bmp"), std::string::npos) << r.Err;

  // A missing segment, not on a terminal: a clear error, no question waiting for an answer.
  fs::path missing = copy("missing");
  fs::remove(missing / "zutsetup.003");
  for (const char* cmd : {"list", "test"}) {
    r = Zutset(std::string(cmd) + " " + missing.string());
    EXPECT_EQ(r.Code, 1) << cmd;
    EXPECT_NE(r.Err.find("segment zutsetup.003 is missing"), std::string::npos) << r.Err;
  }
  r = Zutset("extract " + missing.string() + " " + (Dir / "mx").string());
  EXPECT_EQ(r.Code, 1);

  // Damaged id records and records of the stream.
  struct Row {
    std::string file;
    long offset;
    std::string bytes, message;
  };
  const std::vector<Row> rows = {
      {"zutsetup.002", 0, "sSeg", "segment zutsetup.002: (TSegCompress) Stream open failed"},
      {"zutsetup.003", 6, std::string("\x09\x00", 2), "is not disk 3 of this set"},
      {"zutsetup.001", 8, "SHDR", "(TSegCompress) Invalid Segment Header ID"},
      {"zutsetup.001", 8 + 21, "SCAN", "scan block 0: (TSegCompress) Invalid Scan ID Header"},
      // The total size of scan list 0's archive ("payload\*.*" is its template): it expands
      // to nothing, which the reader meets as a string list's index error.
      {"zutsetup.001", 8 + 21 + 17 + 11 + 8, std::string(4, '\0'),
       "scan block 0: the scan list archive holds no file"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    fs::path d = copy("row" + std::to_string(i));
    RemoveRecord(d);  // with it, the record would name the damaged segment first
    {
      std::fstream f(d / rows[i].file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(rows[i].offset);
      f.write(rows[i].bytes.data(), static_cast<std::streamsize>(rows[i].bytes.size()));
    }
    r = Zutset("test " + d.string());
    EXPECT_EQ(r.Code, 1) << i;
    EXPECT_NE(r.Err.find(rows[i].message), std::string::npos) << i << ": " << r.Err;
  }
  // A method code that is no method, a control character in it (as a damaged set without its
  // record has it): the message quotes the code, its control character as \xNN, never raw.
  fs::path code = copy("code");
  RemoveRecord(code);
  {
    std::string bytes = ReadText(code / "zutsetup.001");
    const size_t at = bytes.find("ZU2");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '\x19';
    WriteText(code / "zutsetup.001", bytes);
  }
  r = Zutset("test " + code.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("Unrecognized compression method: \"\\x19U2\""), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find('\x19'), std::string::npos) << r.Err;
  // A cut last segment: the record names it; without the record it is named beside the next
  // segment, which the stream would need.
  fs::path cutLast = copy("cut-last");
  fs::resize_file(cutLast / "zutsetup.003", fs::file_size(cutLast / "zutsetup.003") - 100);
  r = Zutset("test " + cutLast.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("zutset: segment zutsetup.003 is damaged ("), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("shorter than the set needs"), std::string::npos) << r.Err;
  RemoveRecord(cutLast);
  r = Zutset("test " + cutLast.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("segment zutsetup.003 is shorter than the set needs, or segment "
                       "zutsetup.004 is missing"),
            std::string::npos)
      << r.Err;

  // Segment 1 missing from the folder given: named, not taken for an archive.
  fs::path noFirst = copy("no-first");
  fs::remove(noFirst / "zutsetup.001");
  r = Zutset("test " + noFirst.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("segment zutsetup.001 is missing"), std::string::npos) << r.Err;

  // A damaged record is named as such.
  fs::path badRecord = copy("bad-record");
  {
    std::string text = ReadText(badRecord / "install.cfg");
    text.replace(text.find("zutsetup.002=") + 13, 1, "Q");
    WriteText(badRecord / "install.cfg", text);
  }
  r = Zutset("list " + badRecord.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("zutset: install.cfg beside segment 1 is damaged"), std::string::npos)
      << r.Err;

  fs::path cut = copy("cut");
  fs::resize_file(cut / "zutsetup.002", 5);
  r = Zutset("list " + cut.string());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("segment zutsetup.002: (TSegCompress) Stream open failed"),
            std::string::npos)
      << r.Err;

  // Not a set at all; a wrong command line.
  WriteText(Dir / "plain" / "readme.txt", "hello");
  r = Zutset("list " + (Dir / "plain").string());
  EXPECT_NE(r.Code, 0);
  EXPECT_EQ(Zutset("build --config").Code, 2);
  EXPECT_EQ(Zutset("extract " + set.string()).Code, 2);
}

// Sets made by the library with names that could reach outside, in the scan list and the archive,
// or in the archive alone, or as the scan list's own entry: damage for list, test and extract,
// which name the entry; extract writes nothing. A template's folder is kept below the output.
TEST_F(ZutsetSetTest, UnsafeNamesAreDamageAndExtractWritesNothing) {
  const auto archive = [&](const std::vector<std::string>& names) {
    TPosixPlatform host;
    TPlatformScope scope(host);
    const fs::path arc = Dir / "arc0";
    auto out = host.OpenFile(arc.string(), TFileAccess::faReadWrite, TFileShare::fsExclusive,
                             TFileDisposition::fdCreateAlways);
    TArchiveWriter w(*out, "NON", 0);
    for (const auto& name : names)
      w.AddEntry(name, {'d'}, TCompressionMethod::coNone, 0, faArchive);
    w.Finish();
    return arc;
  };
  struct Row {
    std::string name;
    bool listed;  // in the scan list too
  };
  const Row rows[] = {{"..\\evil.txt", true}, {"\\abs.txt", true},     {"sub\\..\\..\\x.txt", true},
                      {"..", true},           {"C:\\drive.txt", true}, {"a/b.txt", true},
                      {"aux.txt", true},      {"tab\there", true},     {"..\\unlisted.txt", false}};
  for (const auto& row : rows) {
    const fs::path arc = archive({"good.txt", row.name});
    const fs::path set = SetOf(arc, row.listed ? std::vector<std::string>{"good.txt", row.name}
                                               : std::vector<std::string>{"good.txt"});
    const std::string shown = "Unsafe file name \"" + PrintableText(row.name) + "\"";
    for (const std::string& cmd : {"list " + set.string(), "test " + set.string(),
                                   "extract " + set.string() + " " + (Dir / "x").string()}) {
      const TResult r = Zutset(cmd);
      EXPECT_EQ(r.Code, 1) << cmd << "\n" << r.Err;
      EXPECT_NE(r.Err.find(shown), std::string::npos) << cmd << "\n" << r.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "x" / "APP")) << row.name;
    fs::remove_all(Dir / "x");
  }
  // The scan list's own entry, its name patched in place.
  const fs::path scan = SetOf(archive({"good.txt"}), {"good.txt"}, "scan");
  ASSERT_EQ(testing_support::PatchSetNames(scan, "zutsetup.$S$", "..\\..\\v5\\a.t"), 1);
  for (const std::string& cmd :
       {"list " + (Dir / "scan").string(),
        "extract " + (Dir / "scan").string() + " " + (Dir / "x").string()}) {
    const TResult r = Zutset(cmd);
    EXPECT_EQ(r.Code, 1) << cmd << "\n" << r.Err;
    EXPECT_NE(r.Err.find("scan block 0: Unsafe file name \"..\\..\\v5\\a.t\""), std::string::npos)
        << r.Err;
  }
  EXPECT_FALSE(fs::exists(Dir / "x" / "APP"));

  // Good names under a template that climbs: below the output folder all the same.
  TSegSetArchive b;
  {
    TPosixPlatform host;
    TPlatformScope scope(host);
    b.Template = "..\\..\\up\\*.*";
    b.ScanNames = {"good.txt", "sub\\deep.txt"};
    b.ArchivePath = archive(b.ScanNames).string();
    TSegSetOptions o;
    o.OutDir = (Dir / "up-set").string();
    fs::create_directories(o.OutDir);
    WriteSegmentSet(o, {b});
  }
  const TResult r = Zutset("extract " + (Dir / "up-set").string() + " " + (Dir / "x").string());
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(fs::exists(Dir / "x" / "up" / "good.txt"));
  EXPECT_TRUE(fs::exists(Dir / "x" / "up" / "sub" / "deep.txt"));
  EXPECT_FALSE(fs::exists(Dir / "up"));
}

TEST_F(ZutsetSetTest, AReadOnlyEntryDoesNotHideALaterDamagedOne) {
  // test once decoded every entry into one scratch file: after a read-only entry it could not be
  // opened again, and every later entry went untested while test said ok.
  const fs::path arc = Dir / "arc0";
  const std::vector<uint8_t> text(5000, 'r');
  {
    TPosixPlatform host;
    TPlatformScope scope(host);
    auto out = host.OpenFile(arc.string(), TFileAccess::faReadWrite, TFileShare::fsExclusive,
                             TFileDisposition::fdCreateAlways);
    ASSERT_TRUE(out);
    TArchiveWriter w(*out, "LH5", 0);
    w.AddEntry("ro.txt", text, TCompressionMethod::coLZH5, 0x21A56000, faReadOnly | faArchive);
    w.AddEntry("bad.txt", text, TCompressionMethod::coLZH5, 0x21A56000, faArchive);
    w.AddEntry("last.txt", text, TCompressionMethod::coLZH5, 0x21A56000, faArchive);
    w.Finish();
  }
  {
    // The checksum of bad.txt no longer matches its data.
    TPosixPlatform host;
    TPlatformScope scope(host);
    TCompress engine;
    TStringList entries;
    engine.ListArchive(arc.string(), entries);
    const auto* info = dynamic_cast<const TCompressedFileInfo*>(entries.Objects(1));
    ASSERT_TRUE(info);
    std::fstream f(arc, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(info->HeaderPosition + 17);
    f.put('\x55');
  }
  const fs::path set = SetOf(arc, {"ro.txt", "bad.txt", "last.txt"});
  for (const std::string& cmd :
       {"test " + set.string(), "extract " + set.string() + " " + (Dir / "x").string()}) {
    const TResult r = Zutset(cmd);
    EXPECT_EQ(r.Code, 1) << cmd << "\n" << r.Out;
    EXPECT_NE(r.Err.find("entry bad.txt: Bad checksum during expansion"), std::string::npos)
        << cmd << "\n"
        << r.Err;
  }
  EXPECT_TRUE(fs::exists(Dir / "x" / "APP" / "ro.txt"));
  EXPECT_FALSE(fs::exists(Dir / "x" / "APP" / "bad.txt")) << "a damaged file is not left behind";
  // Extracting again over the read-only file is a clear failure, not a silent skip.
  const TResult again = Zutset("extract " + set.string() + " " + (Dir / "x").string());
  EXPECT_EQ(again.Code, 1);
  EXPECT_NE(again.Err.find("Cannot create file"), std::string::npos) << again.Err;
}

}  // namespace
}  // namespace zut::testing
