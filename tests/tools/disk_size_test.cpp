// zutset build --disk-size: the spellings of a size, and the warning for sizes above what a
// formatted floppy holds.
#include <gtest/gtest.h>

#include <string>

#include "tools/zutset/commands.h"

namespace zut::tool {
namespace {

// A k counts 1024 bytes and an m 1024 * 1000, the floppy maker's megabyte: 1.44m is 1.44 * 1024000
// = 1474560, the same as 1440k. A fraction needs a suffix and digits on both sides of its point.
TEST(DiskSizeTest, Spellings) {
  const struct {
    const char* text;
    int64_t bytes;  // -1: refused
  } rows[] = {
      {"1440000", 1440000}, {"1440k", 1474560}, {"1440K", 1474560}, {"720k", 737280},
      {"1.44m", 1474560},   {"1.44M", 1474560}, {"1.2m", 1228800},  {"2m", 2048000},
      {"0.5k", 512},        {"8192", 8192},     {"", -1},           {"k", -1},
      {"1.44", -1},         {"1.m", -1},        {".5k", -1},        {"1,44m", -1},
      {"-1k", -1},          {"1440kb", -1},     {"1e6", -1},        {"9999999999999", -1},
  };
  for (const auto& r : rows) {
    int64_t bytes = -1;
    const bool ok = ParseDiskSize(r.text, bytes);
    EXPECT_EQ(ok, r.bytes >= 0) << r.text;
    if (ok) {
      EXPECT_EQ(bytes, r.bytes) << r.text;
    }
  }
}

// The capacity itself, 1457664, passes without a warning. A 720 KB disk is compared with its own
// limit of 730112, yet 1440000 is not held against that smaller one, and 2000000 matches no floppy
// and stays silent.
TEST(DiskSizeTest, AboveAFormattedFloppy) {
  EXPECT_EQ(DiskSizeWarning(1440000), "");
  EXPECT_EQ(DiskSizeWarning(1457664), "");
  EXPECT_EQ(DiskSizeWarning(1474560),
            "--disk-size 1474560 is more than a formatted 1.44 MB floppy holds (1457664 bytes): "
            "segments of this size do not fit on such disks");
  EXPECT_NE(DiskSizeWarning(737280).find("720 KB floppy holds (730112 bytes)"), std::string::npos);
  EXPECT_EQ(DiskSizeWarning(2000000), "");
}

}  // namespace
}  // namespace zut::tool
