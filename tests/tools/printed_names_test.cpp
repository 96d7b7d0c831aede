/*
 * Compares how one name is shown as plain text and as JSON, where bytes that are not UTF-8 become
 * Latin-1 characters instead of \xNN.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "tools/zutset/commands.h"

using namespace zut;
using zut::tool::JsonText;

// UTF-8 is printed as it is; control characters and bytes that are not UTF-8 as \xNN.
TEST(PrintedNames, ShowUtf8AndEscapeTheRest) {
  struct Case {
    const char* name;
    const char* shown;
    const char* json;
  };
  // The literal is split after \x01 because a hex escape would also swallow the b. C2 85 is
  // well-formed UTF-8 but a control character, so only the plain text escapes it.
  const Case cases[] = {
      {"Caf\xC3\xA9.txt", "Caf\xC3\xA9.txt", "\"Caf\xC3\xA9.txt\""},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
       "\"\xE6\x97\xA5\xE6\x9C\xAC.txt\""},
      {"a\x01" "b\x7F", "a\\x01b\\x7F", "\"a\\u0001b\\u007F\""},
      {"c1\xC2\x85", "c1\\xC2\\x85", "\"c1\xC2\x85\""},
      {"ansi\xE9", "ansi\\xE9", "\"ansi\xC3\xA9\""},
      {"cut\xE6\x97", "cut\\xE6\\x97", "\"cut\xC3\xA6\xC2\x97\""},
      {"q\"\\", "q\"\\", "\"q\\\"\\\\\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.name), c.shown) << c.name;
    EXPECT_EQ(JsonText(c.name), c.json) << c.name;
  }
}
