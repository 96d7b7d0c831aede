// The records of a segment set and the naming of its segment files. Records are parsed from and
// written to bytes explicitly (little-endian, packed); the reader and the writer share them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/sha256.h"

namespace zut {

// Every segment read goes through one buffer of this size; templates and scan-list lines must
// fit into it with a zero byte behind them.
constexpr int32_t kSegBufferSize = 8192;
// The size of a 1.44 MB floppy, the default segment size.
constexpr int32_t kDefaultSegSize = 1440000;
// The smallest segment size the component accepts.
constexpr int32_t kMinSegSize = 16384;

// Stands at offset 0 of every segment file; not part of the segment stream.
struct TSegIDHeader {
  static constexpr int32_t kSize = 8;
  std::array<char, 4> ID{'S', 'S', 'e', 'g'};
  uint16_t Reserved = 0;
  uint16_t SegNumber = 0;

  void Parse(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool Valid() const;
};

// The first record of the segment stream.
struct TSegHeader {
  static constexpr int32_t kSize = 21;
  std::array<char, 4> ID{'S', 'H', 'd', 'r'};
  uint16_t Reserved = 0;
  uint16_t ArcCount = 0;
  uint8_t Flags = 0;
  std::array<uint8_t, 12> Spare{};

  void Parse(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool Valid() const;
};

// Opens each scan block: template text and compressed scan list follow.
struct TSegScanHeader {
  static constexpr int32_t kSize = 17;
  std::array<char, 4> ID{'S', 'c', 'a', 'n'};
  uint16_t Reserved = 0;
  uint16_t TemplateLength = 0;
  uint8_t ScanByte = 0;
  int32_t LineWidth = 0;
  int32_t ScanSize = 0;

  void Parse(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool Valid() const;
};

// Stands in front of each archive's data.
struct TSegArcHeader {
  static constexpr int32_t kSize = 16;
  std::array<char, 4> ID{'S', 'A', 'r', 'c'};
  uint16_t Reserved = 0;
  uint16_t Sequence = 0;
  int32_t Spare = 0;
  int32_t ArcSize = 0;

  void Parse(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool Valid() const;
};

// The integrity record of a set: the size and CRC-32C of every segment file (id record included),
// one key per segment named as its file ("zutsetup.001=1440000,1A2B3C4D"), in a section of the
// install.cfg beside segment 1. Readers that do not know the section pass it by, as they pass by
// any other, so the segment files themselves stay exactly as the format has them.
inline constexpr char kSegCheckFile[] = "install.cfg";
inline constexpr char kSegCheckSection[] = "Segment Check";

struct TSegmentCheck {
  int64_t Size = 0;
  uint32_t Crc = 0;
  // SHA-256 of the whole file, from the "Segment Digest" section (sets made since it exists).
  // The CRC finds damage; the digest, with install.cfg's own digest inside the signed
  // install.exe, finds any change made after the build.
  bool HasDigest = false;
  TSha256Digest Digest{};
};
inline constexpr char kSegDigestSection[] = "Segment Digest";
// "size,CRC" with the CRC in eight upper-case hexadecimal digits.
std::string FormatSegmentCheck(const TSegmentCheck& check);
// false for anything but a size of 0 to 2^31 - 1 and a CRC of one to eight hex digits.
bool ParseSegmentCheck(std::string_view text, TSegmentCheck& check);
// 64 hexadecimal digits, either case; false for anything else.
bool ParseSha256Text(std::string_view text, TSha256Digest& digest);

// The room a set needs, in a section beside the integrity record: the bytes of every file it
// expands to, and of its largest archive (the reader keeps a copy of one archive at a time in the
// temporary folder). "[Set Size]" with "Expanded=" and "Largest Archive=" in bytes.
inline constexpr char kSetSizeSection[] = "Set Size";
struct TSetSize {
  int64_t Expanded = 0;
  int64_t LargestArchive = 0;
};
// The record from configFile through the platform; false when it has none (or a malformed one).
bool ReadSetSize(const std::string& configFile, TSetSize& size);

// The resources (RT_RCDATA, named) by which a set's install.exe vouches for its set: the SHA-256
// of its install.cfg, and, in a setup program that carries its set inside (one file to
// download), where that set lies in the program's file.
inline constexpr char16_t kConfigDigestResource[] = u"ZUTSETCFG";
inline constexpr char16_t kEmbeddedSetResource[] = u"ZUTSETLOC";
constexpr uint16_t kResourceData = 10;

// The embedded set's place, 32 bytes: "ZSF1", then the bytes of the program alone (what goes
// into the install folder), install.cfg's offset and size, segment 1's offset and size (every
// number an unsigned 32-bit one), 8 bytes of zeros. A program that no longer has the bytes it
// names (the copy in the install folder) carries no set.
struct TEmbeddedSet {
  static constexpr size_t kSize = 32;
  uint32_t ProgramSize = 0, ConfigOffset = 0, ConfigSize = 0, SegmentOffset = 0, SegmentSize = 0;
  void Store(uint8_t* p) const;
  // false unless the record is whole, marked and its parts lie in order behind the program.
  bool Parse(const uint8_t* p, size_t n);
  // Whether a file of this size holds the whole set.
  bool FitsIn(int64_t fileSize) const {
    return fileSize >= int64_t{SegmentOffset} + SegmentSize;
  }
};

// The suffix of segment n: ext when given, else n padded to three digits.
std::string SegmentSuffix(std::string_view ext, uint32_t n);
// baseName + "." + suffix.
std::string SegmentFileName(std::string_view baseName, std::string_view ext, uint32_t n);
// folder (one trailing backslash removed) + "\" + name.
std::string SegmentPath(std::string_view folder, std::string_view name);

}  // namespace zut
