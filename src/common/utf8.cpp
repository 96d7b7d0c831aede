/*
 * Converts between UTF-8, UTF-16 and Windows-1252. Whatever decodes UTF-8 here goes through
 * NextCodePoint, which moves its index forward even on malformed input, so the loops end. The
 * callers differ in their answer to kInvalid: the validators report it, Utf8ToUtf16 substitutes
 * kReplacement and Utf8ToWindows1252 gives up. UTF-8 output is built by AppendUtf8.
 */
#include "common/utf8.h"

#include <algorithm>
#include <cstdint>

namespace zut {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[i], advancing i; kInvalid when the sequence is malformed (then i
// has moved past the first byte only).
constexpr char32_t kInvalid = 0xFFFFFFFF;
// i must be below s.size(): the first byte is read without a check.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp, least;
  // The lead byte gives the number of continuation bytes and the top bits; least is the smallest
  // code point that needs this length. E2 82 AC has extra = 2 and yields U+20AC.
  if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1F, least = 0x80;
  else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0F, least = 0x800;
  else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07, least = 0x10000;
  else return kInvalid;
  if (s.size() - i < static_cast<size_t>(extra)) return kInvalid;
  // Reads at i + k and leaves i alone until the sequence has passed, so a failure resumes at the
  // byte after the lead.
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, such as C0 80, which decodes to 0 and is below 0x80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  i += extra;
  return cp;
}

// Windows-1252's 0x80..0x9F; the rest of its upper half is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// cp is not checked, so callers must pass neither a surrogate nor a value above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();)
    if (NextCodePoint(s, i) == kInvalid) return false;
  return true;
}

size_t Utf8SequenceLength(std::string_view s, size_t at) {
  if (at >= s.size()) return 0;
  size_t i = at;
  return NextCodePoint(s, i) == kInvalid ? 0 : i - at;
}

// substr shortens itself on a text under three bytes, which then compares unequal.
bool HasUtf8Bom(std::string_view s) { return s.substr(0, 3) == kUtf8Bom; }

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = NextCodePoint(s, i);
    if (cp == kInvalid) cp = kReplacement;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      // The ++i consumes the low surrogate together with the high one.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    // Outside 0x80..0x9F a byte equals its code point; 0x80 itself becomes U+20AC.
    AppendUtf8(r, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return r;
}

bool Utf8ToWindows1252(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      out += static_cast<char>(cp);
      continue;
    }
    // The cast drops the upper bits, so U+120AC would match the entry for U+20AC; the cp > 0xFFFF
    // test below discards such matches.
    const char16_t* high = std::find(kHigh, kHigh + 32, static_cast<char16_t>(cp));
    if (cp > 0xFFFF || high == kHigh + 32) return false;  // kInvalid too
    // The table position is the byte's offset: U+2122 is at index 25 and becomes 0x99.
    out += static_cast<char>(0x80 + (high - kHigh));
  }
  return true;
}

}  // namespace zut
