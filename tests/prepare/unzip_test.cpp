// The preparation dialog's rules on the virtual Windows, with sets made by the segment writer.
#include "prepare/unzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "segment/segment_fixture.h"

namespace zut::testing {
namespace {

constexpr char kSource[] = "C:\\SETUP\\";
constexpr char kWorking[] = "C:\\WINDOWS\\Temp\\q";

// Text that compresses poorly, so that a small set spans several segments.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, ' ');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('!' + (seed >> 16) % 90);
  }
  return s;
}

// A platform whose message boxes can act (a user swapping disks) before the scripted answer.
class TActingPlatform : public TMemoryPlatform {
 public:
  std::function<void(const std::string& text)> OnMessage;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    if (OnMessage) OnMessage(text);
    return TMemoryPlatform::MessageBox(text, caption, flags);
  }
};

// Stands in for the dialog's window: runs the timer until the dialog closes.
class TTimerLoop : public TFormWindow, public TUnzipView {
 public:
  explicit TTimerLoop(TUnzip& u) : U(u) {}
  void ShowModal() override {
    Ended = false;
    U.FormShow();
    while (!Ended && U.Timer1.Enabled) U.Timer1Timer();
  }
  void EndModal() override { Ended = true; }
  void Label2Changed(const std::string& text) override { Labels.push_back(text); }
  void ProgressChanged(int bar, const TProgressBarState& s) override {
    if (bar == 2) Bar2.push_back(std::to_string(s.Position) + "/" + std::to_string(s.Max));
  }
  void Timer1Changed(bool, uint32_t) override {}
  std::vector<std::string> Labels, Bar2;

 private:
  TUnzip& U;
  bool Ended = true;
};

// A dialog wired to its links on a fresh virtual Windows holding install.exe and install.cfg.
struct TPrepareRig {
  TPrepareRig() {
    Settings.SourceFolder = kSource;
    Settings.WorkingFolder = kWorking;
    Settings.FileList = {"readme.txt~<INSTALLDIR>~", "notes.txt~<INSTALLDIR>~",
                         "logo.bmp~<INSTALLDIR>~", "data.bin~<INSTALLDIR>~"};
    Settings.BitmapFile = "logo.bmp";
    Os.AddFile(std::string(kSource) + "install.exe", "MZ installer");
    Os.AddFile(std::string(kSource) + "install.cfg", "[Setup - Main]\r\n");
    Choices.reboot.Checked = true;
    U.Links.Settings = &Settings;
    U.Links.reboot = &Choices.reboot;
    U.Links.ClearWorkingFolder = [this] { Events.push_back("clear"); };
    U.Links.ShowBackgroundBitmap = [this](const std::string& path) {
      Events.push_back("bitmap " + path + " before " + U.Label2);
      if (BitmapFails) throw Exception("Unknown picture file extension (.gif)");
    };
    U.Links.Terminate = [this] { Events.push_back("terminate"); };
    U.Window = &Loop;
    U.View = &Loop;
  }

  // The set: two archives whose templates name folders; segments of segSize bytes in kSource.
  std::vector<std::string> MakeSet(int64_t segSize = 8000, bool withRecord = false) {
    Payload = {{"readme.txt", Noise(6000, 1)},
               {"notes.txt", "some notes\r\n"},
               {"logo.bmp", "BM" + Noise(3000, 2)},
               {"data.bin", Noise(20000, 3)}};
    const std::vector<TArcSpec> arcs = {{"C:\\APP\\*.*",
                                         {{"readme.txt", Payload[0].second},
                                          {"sub\\notes.txt", Payload[1].second},
                                          {"logo.bmp", Payload[2].second}}},
                                        {"C:\\APP\\DATA\\*.*", {{"data.bin", Payload[3].second}}}};
    std::vector<TSegSetArchive> in;
    for (size_t i = 0; i < arcs.size(); ++i) {
      TSegSetArchive a;
      a.Template = arcs[i].Template;
      for (const auto& f : arcs[i].Files) a.ScanNames.push_back(f.first);
      a.ArchivePath = "C:\\BUILD\\ARC" + std::to_string(i);
      Os.AddFile(a.ArchivePath, MakeArchive(arcs[i]));
      in.push_back(a);
    }
    TSegSetOptions o;
    o.OutDir = "C:\\SETUP";
    o.SegSize = segSize;
    std::vector<TSegmentCheck> checks;
    auto files = WriteSegmentSet(o, in, &checks);
    if (withRecord) WriteSegmentChecks(std::string(kSource) + "install.cfg", files, checks);
    return files;
  }

  void ExpectPayloadExpanded() {
    for (const auto& [name, text] : Payload)
      EXPECT_EQ(Os.FileText(std::string(kWorking) + "\\" + name), text) << name;
    EXPECT_EQ(Os.FileText(std::string(kWorking) + "\\install.exe"), "MZ installer");
    EXPECT_EQ(Os.FileText(std::string(kWorking) + "\\install.cfg"), "[Setup - Main]\r\n");
  }

  void ExpectFailed() {
    EXPECT_TRUE(U.PrepareFailed);
    EXPECT_FALSE(Choices.reboot.Checked);
    EXPECT_FALSE(U.Modal());
    EXPECT_FALSE(U.FailureMessage().empty());
  }

  void ExpectAllQuestionsAsked() {
    EXPECT_EQ(Os.PendingQuestions(), 0u);
    EXPECT_TRUE(Os.Unexpected.empty());
  }

  TActingPlatform Os;
  TPlatformScope Scope{Os};
  TSetupSettings Settings;
  TEndChoices Choices;
  TUnzip U;
  TTimerLoop Loop{U};
  std::vector<std::pair<std::string, std::string>> Payload;
  std::vector<std::string> Events;
  bool BitmapFails = false;
};

class UnzipTest : public ::testing::Test, public TPrepareRig {};

TEST_F(UnzipTest, WholeSetInOneFolderExpandsIntoTheWorkingFolder) {
  const auto segments = MakeSet();
  ASSERT_GE(segments.size(), 3u);
  U.ShowModal();
  EXPECT_FALSE(U.PrepareFailed);
  EXPECT_TRUE(Choices.reboot.Checked);
  EXPECT_TRUE(Os.Asked.empty());  // no disk prompt
  ExpectPayloadExpanded();
  // The install files are copied once, then the bar counts the files against the list + 1.
  EXPECT_EQ(std::count(Loop.Labels.begin(), Loop.Labels.end(), "Copying Install Files..."), 1);
  EXPECT_EQ(Loop.Bar2,
            (std::vector<std::string>{"0/2", "1/2", "2/2", "0/5", "1/5", "2/5", "3/5", "4/5"}));
  EXPECT_EQ(Loop.Labels.back(), "data.bin");
  // The picture comes up at the file after it, once.
  EXPECT_EQ(Events,
            (std::vector<std::string>{"bitmap C:\\WINDOWS\\Temp\\q\\logo.bmp before data.bin"}));
  EXPECT_TRUE(U.BitmapShown);
  EXPECT_EQ(UpperCase(U.SegCompEZ1.SegDir()), kSource);
  EXPECT_EQ(U.SegCompEZ1.SegBaseName(), "zutsetup");
}

// A revision-2 set: one archive of the payload, names with folders, which land at their paths
// below the working folder. An installer before that revision refuses it by its code while it
// reads the scan list, before any payload file is written.
TEST_F(UnzipTest, ARevision2SetKeepsThePayloadsFolders) {
  Payload = {{"de\\app.mo", "de"},
             {"fr\\app.mo", "fr"},
             {"logo.bmp", "BM" + Noise(3000, 2)},
             {"docs\\deep\\readme.txt", Noise(9000, 1)}};
  TArcSpec spec("payload\\*.*", Payload, TCompressionMethod::coLZMA);
  spec.Code = kRevision2Code;
  TSegSetArchive a;
  a.Template = spec.Template;
  for (const auto& f : Payload) a.ScanNames.push_back(f.first);
  a.ArchivePath = "C:\\BUILD\\ARC0";
  Os.AddFile(a.ArchivePath, MakeArchive(spec));
  TSegSetOptions o;
  o.OutDir = "C:\\SETUP";
  o.SegSize = 6000;
  o.ScanMethod = TCompressionMethod::coLZMA;
  o.ScanArchiveCode = kRevision2Code;
  ASSERT_GE(WriteSegmentSet(o, {a}).size(), 2u);
  Settings.FileList = {"de\\app.mo~<INSTALLDIR>~", "fr\\app.mo~<INSTALLDIR>~", "logo.bmp~<INSTALLDIR>~",
                       "readme.txt~<INSTALLDIR>~"};
  const auto older = [&](bool readsRevision2) {
    U.SegCompEZ1.ReadsRevision2 = readsRevision2;
    Events.clear();
    U.ShowModal();
  };
  Os.ExpectMessage("Error Expanding Files!!", "ZUT - Setup", mbOK, idOK);
  older(false);
  ExpectFailed();
  ExpectAllQuestionsAsked();
  EXPECT_EQ(U.FailureMessage(), "Unrecognized compression method: \"ZU2\" in header");
  for (const auto& f : Payload) EXPECT_FALSE(Os.FileExists(std::string(kWorking) + "\\" + f.first));
  Choices.reboot.Checked = true;
  older(true);
  EXPECT_FALSE(U.PrepareFailed) << U.FailureMessage();
  ExpectPayloadExpanded();
  EXPECT_EQ(Loop.Labels.back(), "readme.txt");
  // (The solid archive holds them by kind: the picture first.)
  EXPECT_EQ(Events,
            (std::vector<std::string>{"bitmap C:\\WINDOWS\\Temp\\q\\logo.bmp before app.mo"}));
}

TEST_F(UnzipTest, PictureAsTheLastFileIsNotShown) {
  MakeSet();
  Settings.BitmapFile = "data.bin";
  U.ShowModal();
  EXPECT_FALSE(U.PrepareFailed);
  EXPECT_TRUE(Events.empty());
  EXPECT_FALSE(U.BitmapShown);
}

TEST(Unzip, MissingDiskIsPromptedTwiceThenTheReaderAsks) {
  const std::string prompt = "Please Insert Disk #2 into Floppy Drive.";
  for (const bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "OK with the disk inserted" : "Cancel");
    TPrepareRig t;
    const auto segments = t.MakeSet();
    const auto disk2 = t.Os.FileBytes(segments[1]);
    t.Os.DeleteFile(segments[1]);
    t.Os.ExpectMessage(prompt, "ZUT - Setup", mbOK, idOK);
    t.Os.ExpectMessage(prompt, idOK);
    t.Os.ExpectMessage(MissingSegmentQuestion("zutsetup.002"), insert ? idOK : idCancel);
    if (insert) {
      // The user inserts the disk before answering; the retry finds it without a prompt.
      t.Os.OnMessage = [&](const std::string& text) {
        if (text.rfind("Unable to locate", 0) == 0) t.Os.AddFile(segments[1], disk2);
      };
    } else {
      t.Os.ExpectMessage("Error Expanding Files!!", "ZUT - Setup", mbOK, idOK);
    }
    t.U.ShowModal();
    if (insert) {
      EXPECT_FALSE(t.U.PrepareFailed);
      t.ExpectPayloadExpanded();
    } else {
      t.ExpectFailed();
    }
    t.ExpectAllQuestionsAsked();
  }
}

// install.exe downloaded alone: neither install.cfg nor the first segment beside it. The
// message says what is missing and where it looked; no disk is asked for.
TEST(Unzip, TheProgramAloneSaysWhatItNeeds) {
  TPrepareRig t;
  for (const std::string& f : t.MakeSet()) t.Os.DeleteFile(f);
  t.Os.DeleteFile(std::string(kSource) + "install.cfg");
  const std::string message = SetMissingMessage(kSource);
  EXPECT_NE(message.find("needs install.cfg and zutsetup.001 beside it, or a set inside it"),
            std::string::npos);
  EXPECT_NE(message.find(std::string("It looked in ") + kSource), std::string::npos);
  t.Os.ExpectMessage(message, "ZUT - Setup", mbOK | mbIconError, idOK);
  t.U.ShowModal();
  t.ExpectFailed();
  t.ExpectAllQuestionsAsked();
}

TEST(Unzip, FailuresEndInTheOneMessage) {
  struct TCase {
    const char* name;
    std::function<void(TPrepareRig&, const std::vector<std::string>&)> damage;
  };
  const TCase cases[] = {
      {"install.cfg missing from the source folder",
       [](TPrepareRig& t, const auto&) { t.Os.DeleteFile(std::string(kSource) + "install.cfg"); }},
      {"a byte flipped inside compressed data",
       [](TPrepareRig& t, const auto& segs) {
         auto b = t.Os.FileBytes(segs[1]);
         b[b.size() / 2] ^= 0x55;
         t.Os.AddFile(segs[1], b);
       }},
      {"a picture the loader refuses", [](TPrepareRig& t, const auto&) { t.BitmapFails = true; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPrepareRig t;
    c.damage(t, t.MakeSet());
    t.Os.ExpectMessage("Error Expanding Files!!", "ZUT - Setup", mbOK, idOK);
    t.U.ShowModal();
    t.ExpectFailed();
    t.ExpectAllQuestionsAsked();
  }
}

// The working folder's drive too small: with the set's room record before anything is read or
// expanded, without it at the first file that does not fit; one message that names the drive,
// and the program ends.
TEST(Unzip, AWorkingDriveTooSmallEndsThePreparation) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "with the room record" : "without it");
    TPrepareRig t;
    const auto segments = t.MakeSet(8000, recorded);
    int64_t expanded = 0;
    for (const auto& file : t.Payload) expanded += static_cast<int64_t>(file.second.size());
    if (recorded)
      WriteSetSize(std::string(kSource) + "install.cfg", {expanded, 20000});
    // Room for the installer's files and half of the payload.
    t.Os.SetDiskFree('C', 15000);
    t.Os.ExpectMessage(recorded ? "Not enough free space on drive C: to expand the setup files: "
                                  "1,073 KB are needed, 15 KB are free."
                                : "Not enough free space on drive C: to expand the setup files: "
                                  "9 KB are free.",
                       "ZUT - Setup", mbOK | mbIconError, idOK);
    t.U.ShowModal();
    t.ExpectFailed();
    t.ExpectAllQuestionsAsked();
    EXPECT_TRUE(t.U.NoDiskSpace);
    if (recorded) {
      // Not even disk 1 was read.
      EXPECT_TRUE(t.Loop.Labels.empty());
      EXPECT_FALSE(t.Os.DirectoryExists(kWorking));
    }
  }
  // Room enough, by the record: it expands.
  TPrepareRig t;
  t.MakeSet(8000, true);
  WriteSetSize(std::string(kSource) + "install.cfg", {29015, 20000});
  t.Os.SetDiskFree('C', 2 << 20);
  t.U.ShowModal();
  EXPECT_FALSE(t.U.PrepareFailed);
  EXPECT_FALSE(t.U.NoDiskSpace);
  for (const auto& [name, text] : t.Payload)
    EXPECT_EQ(t.Os.FileText(std::string(kWorking) + "\\" + name), text) << name;
}

TEST(Unzip, DamagedDiskIsNamedOnTheFileLabel) {
  TPrepareRig t;
  const auto segments = t.MakeSet(8000, true);
  auto b = t.Os.FileBytes(segments[1]);
  b[b.size() / 2] ^= 0x55;
  t.Os.AddFile(segments[1], b);
  t.Os.ExpectMessage("Error Expanding Files!!", "ZUT - Setup", mbOK, idOK);
  t.U.ShowModal();
  t.ExpectFailed();
  EXPECT_EQ(t.U.Label2, "zutsetup.002 is damaged");
  // Nothing of the damaged disk reached the working folder.
  EXPECT_FALSE(t.Os.FileExists(std::string(kWorking) + "\\data.bin"));
  t.ExpectAllQuestionsAsked();
}

TEST_F(UnzipTest, AbortQuestion) {
  MakeSet();
  // No: nothing happens, the expansion goes on to its end.
  int clicks = 0;
  Os.OnProcessMessages = [&] {
    if (U.Label2 == "readme.txt" && clicks == 0) {
      ++clicks;
      U.FormClick();
    }
  };
  Os.ExpectMessage("Abort Setup Process ?", "ZUT - Setup", mbNoAbort | mbIconWarning, idNo);
  U.ShowModal();
  EXPECT_FALSE(U.PrepareFailed);
  ExpectPayloadExpanded();
  ExpectAllQuestionsAsked();

  // Abort during a file: the run stops early, the folder is cleared, the application asked to
  // end, and no error message follows.
  clicks = 0;
  Events.clear();
  int reportsAfterAbort = 0;
  U.SegCompEZ1.OnShowProgress = [&](int32_t& percentage) {
    U.SegCompEZ1ShowProgress(percentage);
    if (U.PrepareFailed) {
      ++reportsAfterAbort;
      EXPECT_EQ(percentage, -1);
    }
  };
  Os.ExpectMessage("Abort Setup Process ?", idAbort);
  for (const std::string& f : Os.ListTree(kWorking)) Os.DeleteFile(f);
  U.ShowModal();
  EXPECT_TRUE(U.PrepareFailed);
  EXPECT_TRUE(U.AbortConfirmed());
  EXPECT_FALSE(Choices.reboot.Checked);
  EXPECT_EQ(Events, (std::vector<std::string>{"clear", "terminate"}));
  EXPECT_FALSE(Os.FileExists(std::string(kWorking) + "\\data.bin"));
  EXPECT_GT(reportsAfterAbort, 0);
  ExpectAllQuestionsAsked();
}

TEST_F(UnzipTest, ShowingTheDialogResetsItsFlags) {
  U.PrepareFailed = true;
  U.BitmapShown = true;
  U.FormShow();
  EXPECT_FALSE(U.PrepareFailed);
  EXPECT_FALSE(U.BitmapShown);
  EXPECT_TRUE(U.Timer1.Enabled);
  EXPECT_EQ(U.Timer1.Interval, 1000u);
}

TEST(InsertDiskPrompt, NumberWithoutPadding) {
  EXPECT_EQ(InsertDiskPrompt(2), "Please Insert Disk #2 into Floppy Drive.");
  EXPECT_EQ(InsertDiskPrompt(12), "Please Insert Disk #12 into Floppy Drive.");
}

}  // namespace
}  // namespace zut::testing
