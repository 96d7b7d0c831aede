#include "routines/private_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/memory/memory_platform.h"
#include "routines/file_routines.h"

using namespace zut;

namespace {

class PrivateFolder : public ::testing::Test {
 protected:
  PrivateFolder() : Scope(Os) {}
  TMemoryPlatform Os;
  TPlatformScope Scope;
};

TEST_F(PrivateFolder, EachOneIsNewAndOnlyTheAccountsAndTheAdministrators) {
  const std::string a = CreatePrivateFolder("run-"), b = CreatePrivateFolder("run-");
  ASSERT_NE(a, "");
  EXPECT_NE(a, b);
  for (const std::string& folder : {a, b}) {
    EXPECT_EQ(ExtractFilePath(folder), Os.TempDir + "\\");
    EXPECT_EQ(ExtractFileName(folder).size(), 4u + 16u);
    EXPECT_TRUE(IsPrivateFolder(folder, "run-"));
    EXPECT_EQ(Os.AccessOf(folder).Protection, TProtection::prPrivate);
    EXPECT_TRUE(Os.AccessOf(folder).OwnEntries);
  }
  // What is made inside takes the folder's list; another seed draws other names.
  Os.AddFile(a + "\\f.txt", "x");
  EXPECT_EQ(Os.AccessOf(a + "\\f.txt").Protection, TProtection::prPrivate);
  EXPECT_FALSE(Os.AccessOf(a + "\\f.txt").OwnEntries);
  TMemoryPlatform other;
  other.RandomSeed = 7;
  TPlatformScope scope(other);
  EXPECT_NE(CreatePrivateFolder("run-"), a);
}

TEST_F(PrivateFolder, ATakenNameIsNeverUsedAndTheDrawGivesUp) {
  // The names this generator draws, learnt on a twin machine.
  std::vector<std::string> names;
  {
    TMemoryPlatform twin;
    TPlatformScope scope(twin);
    for (int i = 0; i < kPrivateFolderAttempts + 1; ++i) names.push_back(CreatePrivateFolder("r-"));
  }
  // The first two taken, by a folder with a file in it and by a file.
  Os.AddFile(names[0] + "\\planted.dll", "someone else's");
  Os.AddFile(names[1], "a file");
  EXPECT_EQ(CreatePrivateFolder("r-"), names[2]);
  EXPECT_EQ(Os.AccessOf(names[0]).Protection, TProtection::prInherited);
  EXPECT_EQ(Os.ListFolder(names[0]), std::vector<std::string>{"planted.dll"});
  EXPECT_EQ(Os.FileText(names[1]), "a file");

  // Every name of a draw taken: no folder at all.
  TMemoryPlatform full;
  TPlatformScope scope(full);
  for (int i = 0; i < kPrivateFolderAttempts; ++i) full.AddDir(names[i]);
  EXPECT_EQ(CreatePrivateFolder("r-"), "");
  EXPECT_EQ(full.ProtectionRequests.size(), static_cast<size_t>(kPrivateFolderAttempts));
}

TEST_F(PrivateFolder, NoGeneratorOrNoTemporaryFolderNoFolder) {
  Os.RandomFails = true;
  EXPECT_EQ(CreatePrivateFolder("r-"), "");
  Os.RandomFails = false;
  Os.TempDir = "C:\\Nowhere";
  EXPECT_EQ(CreatePrivateFolder("r-"), "");
  EXPECT_TRUE(Os.ProtectionRequests.empty());
}

TEST_F(PrivateFolder, IsPrivateFolderNeedsTheTemporaryFolderAndThePrefix) {
  const std::string t = Os.TempDir;
  const struct {
    std::string Folder;
    bool Is;
  } cases[] = {
      {t + "\\r-0123", true},       {ExtractFilePath(t) + "r-0123", false},
      {t + "\\sub\\r-0123", false}, {t + "\\x-0123", false},
      {t + "\\r-", false},          {UpperCase(t) + "\\R-0123", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPrivateFolder(c.Folder, "r-"), c.Is) << c.Folder;
}

TEST_F(PrivateFolder, RemoveFolderTreeTakesEverythingInsideAndNothingElse) {
  const std::string f = "C:\\Work\\run";
  Os.AddFile(f + "\\a.txt", "x");
  Os.AddFile(f + "\\ro.txt", "x", faReadOnly);
  Os.AddFile(f + "\\hidden.sys", "x", faHidden | faSysFile);
  Os.AddFile(f + "\\sub\\deeper\\b.txt", "x");
  Os.AddDir(f + "\\empty");
  Os.AddFile("C:\\Work\\run2\\keep.txt", "x");
  Os.AddFile("C:\\Work\\keep.txt", "x");
  EXPECT_TRUE(RemoveFolderTree(f));
  EXPECT_FALSE(Os.DirectoryExists(f));
  EXPECT_EQ(Os.ListTree("C:\\Work"),
            (std::vector<std::string>{"C:\\Work\\keep.txt", "C:\\Work\\run2\\keep.txt"}));
  // Gone already: nothing to do. A file of that name is not a folder: left alone.
  EXPECT_TRUE(RemoveFolderTree(f));
  EXPECT_FALSE(RemoveFolderTree("C:\\Work\\keep.txt"));
  EXPECT_TRUE(Os.FileExists("C:\\Work\\keep.txt"));
  // A file still open stays, and so does its folder, until a later call.
  Os.AddFile(f + "\\open.bin", "x");
  {
    auto open = Os.OpenFile(f + "\\open.bin", TFileAccess::faRead, TFileShare::fsExclusive,
                            TFileDisposition::fdOpenExisting);
    EXPECT_FALSE(RemoveFolderTree(f));
    EXPECT_TRUE(Os.FileExists(f + "\\open.bin"));
  }
  EXPECT_TRUE(RemoveFolderTree(f));
}

// Moved out of the private folder, a file takes what its new folder gives, as a copy would; when
// that cannot be given it goes back, and the caller copies.
TEST_F(PrivateFolder, AMovedFileTakesItsNewFoldersAccess) {
  const std::string work = CreatePrivateFolder("r-");
  Os.AddFile(work + "\\app.exe", "MZ");
  Os.AddFile(work + "\\b.dll", "MZ");
  MakeFolderPath("C:\\Apps\\Tool", nullptr, nullptr, TProtection::prProgramFiles);
  ASSERT_TRUE(MoveFileInto(work + "\\app.exe", "C:\\Apps\\Tool"));
  const TMemoryPlatform::TAccess moved = Os.AccessOf("C:\\Apps\\Tool\\app.exe");
  EXPECT_EQ(moved.Protection, TProtection::prProgramFiles);
  EXPECT_FALSE(moved.OwnEntries);
  Os.FailIoPoint(2);  // the rename passes, the access list fails
  EXPECT_FALSE(MoveFileInto(work + "\\b.dll", "C:\\Apps\\Tool"));
  EXPECT_TRUE(Os.FileExists(work + "\\b.dll"));
  EXPECT_FALSE(Os.FileExists("C:\\Apps\\Tool\\b.dll"));
}

// Each folder MakeFolderPath makes has the protection asked for; those that were there keep theirs.
TEST_F(PrivateFolder, MakeFolderPathProtectsEachFolderItMakes) {
  Os.AddDir("C:\\Apps");
  MakeFolderPath("C:\\Apps\\Acme\\Tool", nullptr, nullptr, TProtection::prProgramFiles);
  EXPECT_EQ(Os.ProtectionRequests,
            (std::vector<std::string>{"create C:\\Apps\\Acme program files",
                                      "create C:\\Apps\\Acme\\Tool program files"}));
  EXPECT_FALSE(Os.AccessOf("C:\\Apps").OwnEntries);
  EXPECT_TRUE(Os.AccessOf("C:\\Apps\\Acme\\Tool").OwnEntries);
}

}  // namespace
