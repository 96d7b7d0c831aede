#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "platform/stream.h"

using namespace zut;

TEST(MemoryStream, ReadWriteSeekAndExactReads) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Seek(1, TSeekOrigin::soBeginning), 1);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_THROW(m.ReadBuffer(buf, 6), EReadError);
  EXPECT_EQ(m.Seek(-1, TSeekOrigin::soBeginning), -1);

  TMemoryStream copy;
  copy.CopyFrom(m, 0);
  EXPECT_EQ(copy.Data, m.Data);
}
