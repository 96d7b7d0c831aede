// Behaviours only the virtual Windows has: scripted questions, recorded actions, fault injection.
// The shared file and profile rules are in the conformance suite.
#include "platform/memory/memory_platform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zut {
namespace {

// Scripted questions are used up in the order they were added. An expectation made from text and
// answer alone also matches a box with caption "Setup" and mbOKCancel flags, so give the caption
// and flags when they matter.
TEST(MemoryPlatform, AnswersScriptedQuestionsInOrder) {
  TMemoryPlatform p;
  p.ExpectMessage("Insert disk 2", idOK);
  p.ExpectMessage("Replace?", "Confirm", mbYesNo | mbIconQuestion, idNo);
  p.ExpectInput("Folder:", true, "C:\\Games");
  p.ExpectInput("Name:", false);
  EXPECT_EQ(p.MessageBox("Insert disk 2", "Setup", mbOKCancel), idOK);
  EXPECT_EQ(p.MessageBox("Replace?", "Confirm", mbYesNo | mbIconQuestion), idNo);
  std::string v = "old";
  EXPECT_TRUE(p.InputQuery("Pick", "Folder:", v));
  EXPECT_EQ(v, "C:\\Games");
  // A refused input leaves v alone, so it still holds the answer of the question before.
  EXPECT_FALSE(p.InputQuery("Pick", "Name:", v));
  EXPECT_EQ(v, "C:\\Games");
  EXPECT_EQ(p.PendingQuestions(), 0u);
  EXPECT_TRUE(p.Unexpected.empty());
  EXPECT_EQ(p.Asked.size(), 4u);
  EXPECT_EQ(p.Asked[1], "Confirm: Replace?");
}

TEST(MemoryPlatform, UnexpectedQuestionsThrowAndAreRecorded) {
  TMemoryPlatform p;
  EXPECT_THROW(p.MessageBox("Surprise", "Setup", mbOK), EUnexpectedQuestion);
  p.ExpectMessage("Replace?", "Confirm", mbYesNo, idYes);
  // Text and caption match here and only the buttons differ, which is enough to throw.
  EXPECT_THROW(p.MessageBox("Replace?", "Confirm", mbOKCancel), EUnexpectedQuestion);
  EXPECT_THROW(p.MessageBox("Other", "Confirm", mbYesNo), EUnexpectedQuestion);
  std::string v;
  // Same caption and text as the expected message, but an input query does not satisfy a message
  // box expectation.
  EXPECT_THROW(p.InputQuery("Confirm", "Replace?", v), EUnexpectedQuestion);
  EXPECT_EQ(p.Unexpected.size(), 4u);
  EXPECT_EQ(p.PendingQuestions(), 1u);  // a wrong question does not use up the expected one
  EXPECT_EQ(p.MessageBox("Replace?", "Confirm", mbYesNo), idYes);
}

TEST(MemoryPlatform, AnUnattendedRunAnswersEveryQuestionSafelyAndReportsIt) {
  // Without a script the answer is the one that declines: Cancel where the box has it, No for a
  // plain yes/no, Abort for abort/retry/ignore. OK comes back only when it is the sole button.
  const struct {
    uint32_t flags;
    int answer;
  } cases[] = {
      {mbOK | mbIconError, idOK},       {mbOKCancel, idCancel},    {mbYesNo, idNo},
      {mbYesNoCancel, idCancel},        {mbRetryCancel, idCancel}, {mbAbortRetryIgnore, idAbort},
      {mbNoAbort | mbIconWarning, idNo},
  };
  TMemoryPlatform p;
  p.Unattended = true;
  std::vector<std::string> seen;
  p.OnQuestion = [&](const std::string& q, int answer) {
    seen.push_back(q + " " + AnswerName(answer));
  };
  for (const auto& c : cases) EXPECT_EQ(p.MessageBox("Q", "Setup", c.flags), c.answer) << c.flags;
  std::string v = "old";
  // An input query counts as cancelled, so the caller's text must survive.
  EXPECT_FALSE(p.InputQuery("Mount", "Path:", v));
  EXPECT_EQ(v, "old");
  EXPECT_TRUE(p.Unexpected.empty());
  // Seven boxes from the table plus the input query. Index 2 is the mbYesNo row, and index 7 shows
  // that a query is reported as caption and prompt together.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[2], "Q No");
  EXPECT_EQ(seen[7], "Mount: Path: Cancel");
}

TEST(MemoryPlatform, RecordsShellRestartAndMessageLoopCalls) {
  TMemoryPlatform p;
  // ShellExecute signals success with a value above 32, so callers take 42 as a successful launch.
  EXPECT_EQ(p.ShellOpen("C:\\App\\run.exe", "", "C:\\App", swShow), 42);
  ASSERT_EQ(p.Launches.size(), 1u);
  EXPECT_EQ(p.Launches[0].Directory, "C:\\App");
  EXPECT_EQ(p.Launches[0].ShowCmd, swShow);
  EXPECT_TRUE(p.SetTokenPrivilege("SeShutdownPrivilege", true));
  // A refused privilege must not be recorded, which the exact set comparison below confirms.
  EXPECT_FALSE(p.SetTokenPrivilege("SeNoSuchPrivilege", true));
  EXPECT_TRUE(p.ExitWindows(ewxReboot));
  EXPECT_EQ(p.ExitWindowsCalls, std::vector<uint32_t>{ewxReboot});
  EXPECT_EQ(p.EnabledPrivileges, std::set<std::string>{"SeShutdownPrivilege"});
  int inside = 0;
  // The hook runs inside each ProcessMessages call but not in YieldTimeSlice, hence two calls and
  // one yield.
  p.OnProcessMessages = [&] { ++inside; };
  p.ProcessMessages();
  p.ProcessMessages();
  p.YieldTimeSlice();
  EXPECT_EQ(p.ProcessMessagesCount, 2);
  EXPECT_EQ(inside, 2);
  EXPECT_EQ(p.YieldCount, 1);
  // The return value is the previous cursor: 0 at first, then the -11 just set.
  EXPECT_EQ(p.SetScreenCursor(-11), 0);
  EXPECT_EQ(p.SetScreenCursor(0), -11);
}

TEST(MemoryPlatform, FullDiskGivesShortWritesAndDeletingFreesSpace) {
  TMemoryPlatform p;
  p.AddDrive('D', 10);
  // Drives are numbered from 1 for A, so 4 is D and 5 is E, which does not exist and gives -1.
  // Number 0 means the current drive, here C.
  EXPECT_EQ(p.DiskFree(4), 10);
  EXPECT_EQ(p.DiskFree(5), -1);
  auto s = p.OpenFile("D:\\a.bin", TFileAccess::faWrite, TFileShare::fsExclusive,
                      TFileDisposition::fdCreateAlways);
  ASSERT_TRUE(s);
  uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(s->Write(buf, 8), 8);
  // 8 of the 10 bytes are gone, so only 2 fit. A full disk shows as a short count and then 0, not
  // as -1.
  EXPECT_EQ(s->Write(buf, 8), 2);
  EXPECT_EQ(s->Write(buf, 8), 0);
  EXPECT_EQ(p.DiskFree(4), 0);
  // Overwriting in place needs no new space.
  s->Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(s->Write(buf, 8), 8);
  s.reset();
  // Still 10 bytes, since the last write replaced the first 8 and added nothing. Deleting the file
  // therefore gives back exactly 10.
  EXPECT_EQ(p.FileBytes("d:\\A.BIN").size(), 10u);
  EXPECT_TRUE(p.DeleteFile("D:\\a.bin"));
  EXPECT_EQ(p.DiskFree(4), 10);
  p.SetDiskFree('C', 0);
  EXPECT_EQ(p.DiskFree(0), 0);
}

TEST(MemoryPlatform, InjectedReadErrorsAndLocks) {
  TMemoryPlatform p;
  p.AddFile("C:\\x\\data.bin", std::string("hello"));
  p.SetReadError("c:\\X\\DATA.BIN");
  auto s = p.OpenFile("C:\\x\\data.bin", TFileAccess::faRead, TFileShare::fsDenyWrite,
                      TFileDisposition::fdOpenExisting);
  ASSERT_TRUE(s);
  char buf[8];
  // The injected error lets the file open and appears only on reading, as -1, so it can't be
  // mistaken for the 0 of an end of file.
  EXPECT_EQ(s->Read(buf, 8), -1);
  // Closed first, so that the refusals below come from the lock and not from this handle's sharing
  // mode.
  s.reset();
  p.SetReadError("C:\\x\\data.bin", false);
  p.SetLocked("C:\\x\\data.bin");
  EXPECT_FALSE(p.OpenFile("C:\\x\\data.bin", TFileAccess::faRead, TFileShare::fsDenyNone,
                          TFileDisposition::fdOpenExisting));
  EXPECT_FALSE(p.DeleteFile("C:\\x\\data.bin"));
  EXPECT_FALSE(p.RenameFile("C:\\x\\data.bin", "C:\\x\\other.bin"));
  // A lock also holds for a file that does not exist yet.
  p.SetLocked("C:\\x\\later.bin");
  EXPECT_FALSE(p.OpenFile("C:\\x\\later.bin", TFileAccess::faWrite, TFileShare::fsExclusive,
                          TFileDisposition::fdCreateAlways));
  p.SetLocked("C:\\x\\data.bin", false);
  EXPECT_TRUE(p.DeleteFile("C:\\x\\data.bin"));
}

TEST(MemoryPlatform, TestHelpersSetUpAndShowTheTree) {
  TMemoryPlatform p;
  EXPECT_EQ(p.GetWindowsDir(), "C:\\WINDOWS");
  EXPECT_TRUE(p.DirectoryExists("c:\\windows"));
  p.AddFile("C:\\Dir\\Sub\\b.txt", std::string("b"), faReadOnly);
  p.AddFile("C:\\Dir\\a.txt", std::string("a"));
  // AddFile made the parent folders itself. ListFolder gives bare names including subfolders,
  // while ListTree gives full paths of files only.
  EXPECT_EQ(p.ListFolder("C:\\dir"), (std::vector<std::string>{"a.txt", "Sub"}));
  EXPECT_EQ(p.ListTree("C:\\Dir"),
            (std::vector<std::string>{"C:\\Dir\\a.txt", "C:\\Dir\\Sub\\b.txt"}));
  EXPECT_EQ(p.GetFileAttributes("C:\\Dir\\Sub\\B.TXT"), faReadOnly);
  EXPECT_EQ(p.FileText("C:\\DIR\\A.TXT"), "a");
  EXPECT_THROW(p.FileBytes("C:\\Dir\\none"), std::runtime_error);
  p.SetWindowsDir("D:\\WIN");
  EXPECT_EQ(p.GetWindowsDir(), "D:\\WIN");
  // The clock must be set before the file is created, because the new file takes its DOS time from
  // it.
  p.SetNow(0x12345678);
  auto s = p.OpenFile("C:\\Dir\\new", TFileAccess::faWrite, TFileShare::fsExclusive,
                      TFileDisposition::fdCreateAlways);
  int32_t d = 0;
  ASSERT_TRUE(s && s->GetDosDateTime(d));
  EXPECT_EQ(d, 0x12345678);
  EXPECT_EQ(p.OpenHandleCount("C:\\Dir\\new"), 1);
  s.reset();
  EXPECT_EQ(p.OpenHandleCount("C:\\Dir\\new"), 0);
}

TEST(MemoryPlatform, ExpandsPathsLikeWindows) {
  TMemoryPlatform p;
  p.AddDir("C:\\A\\B");
  p.AddDrive('D', 0);
  // The current folder keeps the spelling passed in, apart from the upper-case drive letter, and
  // not that of the folder added as C:\A\B.
  ASSERT_TRUE(p.SetCurrentDir("c:\\a\\b"));
  EXPECT_EQ(p.GetCurrentDir(), "C:\\a\\b");
  // D:rel lands in the root of D because no current folder was set there. In C:\q\.\r\..\s the dot
  // is dropped and ".." cancels r, leaving C:\q\s. A ".." at the root stays at the root, and a
  // trailing backslash is kept.
  struct {
    const char *In, *Out;
  } cases[] = {
      {"x.txt", "C:\\a\\b\\x.txt"}, {"..\\y", "C:\\a\\y"},  {"\\z", "C:\\z"},
      {"C:rel", "C:\\a\\b\\rel"},   {"D:rel", "D:\\rel"},   {"C:\\q\\.\\r\\..\\s", "C:\\q\\s"},
      {"C:\\Dest\\", "C:\\Dest\\"}, {"C:\\..\\..", "C:\\"}, {"c:/f/g", "C:\\f\\g"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ExpandFileName(c.In), c.Out) << c.In;
  EXPECT_FALSE(p.SetCurrentDir("C:\\none"));
}

}  // namespace
}  // namespace zut
