// RemoveFolderTree on real files (the tools remove their scratch folders with it): a link inside,
// or the folder itself as a link, goes as a link; what it points to stays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_platform.h"
#include "routines/private_folder.h"

namespace zut {
namespace {

namespace fs = std::filesystem;

TEST(RemoveFolderTreePosix, LinksGoAsLinks) {
  char tmpl[] = "/tmp/zut-tree-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "precious.txt") << "keep";
  fs::create_directories(dir / "tree" / "sub");
  std::ofstream(dir / "tree" / "sub" / "a.txt") << "x";
  fs::create_directory_symlink(dir / "outside", dir / "tree" / "folder link");
  fs::create_symlink(dir / "outside" / "precious.txt", dir / "tree" / "file link");
  fs::create_directory_symlink(dir / "outside", dir / "top link");
  TPosixPlatform p;
  TPlatformScope scope(p);
  const auto at = [&](const char* name) { return TPosixPlatform::FromHost((dir / name).string()); };
  EXPECT_NE(p.GetFileAttributes(at("top link")) & faReparsePoint, 0u);
  EXPECT_EQ(p.GetFileAttributes(at("tree")) & faReparsePoint, 0u);

  EXPECT_TRUE(RemoveFolderTree(at("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  EXPECT_TRUE(RemoveFolderTree(at("top link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "top link")));
  EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zut
