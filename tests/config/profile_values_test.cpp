/*
 * Pins down how profile text turns into a 32-bit integer: each table row gives a spelling and the
 * value due, and a rejected spelling must hand back the caller's default. Decimal must fit
 * int32_t, while hexadecimal after $ or 0x may use all 32 bits and is read as two's complement, so
 * $FFFFFFFF is -1. Leading blanks and zeros pass, but trailing blanks do not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/setup_config.h"

using namespace zut;

namespace {

// No row that parses yields 77, so this result shows that the default was taken.
constexpr int32_t kDef = 77;

struct TIntCase {
  const char* Text;
  int32_t Expected;
};

// Every spelling the profile integer rule meets, with kDef standing for "takes the default".
const TIntCase kIntCases[] = {
    {"0", 0},
    {"123", 123},
    {"00012", 12},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"  42", 42},
    {"\t42", 42},
    {"2147483647", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"2147483648", kDef},
    {"-2147483649", kDef},
    {"99999999999999999999999", kDef},
    {"$FF", 255},
    {"$ff", 255},
    {"  $10", 16},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"$000000001", 1},
    {"$100000000", kDef},
    {"0xFF", 255},
    {"0XfF", 255},
    {"0x1", 1},
    {"0x8000000F", -2147483633},
    {"-2147483633", -2147483633},
    {"0x", kDef},
    {"0X", kDef},
    {"0x-1", kDef},
    {"0x 1", kDef},
    {"0x0x1", kDef},
    {"$", kDef},
    {"-$5", kDef},
    {"$-5", kDef},
    {"$G", kDef},
    {"", kDef},
    {"   ", kDef},
    {"+", kDef},
    {"-", kDef},
    {"+-1", kDef},
    {"12a", kDef},
    {"1 2", kDef},
    {"12 ", kDef},
    {"1.5", kDef},
    {"1e3", kDef},
    {"clRed", kDef},
    {"True", kDef},
    {"No", kDef},
};

TEST(ProfileStrToIntDef, Table) {
  for (const TIntCase& c : kIntCases)
    EXPECT_EQ(ProfileStrToIntDef(c.Text, kDef), c.Expected) << "text \"" << c.Text << "\"";
}

TEST(ProfileStrToIntDef, EmbeddedZeroIsNotANumber) {
  // Splitting the literal keeps \0 from merging with the 2 into one octal escape; the length 3
  // carries the bytes past the zero.
  EXPECT_EQ(ProfileStrToIntDef(std::string("1\0"
                                           "2",
                                           3),
                               kDef),
            kDef);
  EXPECT_EQ(ProfileStrToIntDef(std::string("$\0", 2), kDef), kDef);
}

TEST(ProfileStrToIntDef, RedColourSpellingsAgree) {
  for (const char* text : {"0xFF", "$FF", "255", "0x000000ff"})
    EXPECT_EQ(ProfileStrToIntDef(text, clBlue), clRed) << text;
}

}  // namespace
