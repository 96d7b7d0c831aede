// The progress line's text.
#include "tools/zutset/progress.h"

#include <gtest/gtest.h>

namespace zut::tool {
namespace {

TEST(ProgressLineTest, FilesBytesAndRate) {
  // 3 MiB in 2.0 seconds gives 1.5 MiB/s.
  EXPECT_EQ(FormatProgress("compressing", 12, 200, 3 << 20, 16 << 20, 2.0),
            "compressing  12/200 files  3.0 of 16.0 MiB  1.5 MiB/s");
  // No files and no elapsed time: both the count and the rate are left out.
  EXPECT_EQ(FormatProgress("writing segments", 0, 0, 1 << 20, 4 << 20, 0.0),
            "writing segments  1.0 of 4.0 MiB");
  // Totals of 0 drop the "of" part.
  EXPECT_EQ(FormatProgress("extracting", 1, 0, 0, 0, 1.0),
            "extracting  1 file  0.0 MiB  0.0 MiB/s");
}

}  // namespace
}  // namespace zut::tool
