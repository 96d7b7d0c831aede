// The multi-file archive: an archive header, then per stored file an entry header, its name and
// its compressed data. Records are parsed from bytes and written to bytes explicitly.
#pragma once

#include <cstdint>
#include <string>

#include "common/event.h"
#include "common/exceptions.h"
#include "common/string_list.h"
#include "platform/stream.h"

namespace zut {

// The ordinal is what an entry header stores; bytes of 8 and above select no decoder. Codes,
// names and decoders are in the method table (method_table.h).
enum class TCompressionMethod : uint8_t {
  coNone = 0,
  coRLE = 1,
  coLZH = 2,
  coCustom = 3,
  coLZH5 = 4,
  coLZH7 = 5,
  coLZMA = 6,    // solid: the entries of an archive are one LZMA stream
  coLZMAX86 = 7  // an entry of that stream that went through the x86 branch filter
};

// The only archive type read: a multi-file archive.
constexpr uint8_t caMulti = 1;

constexpr int32_t kArchiveHeaderSize = 21;
constexpr int32_t kEntryHeaderSize = 25;
// The archive code of every archive of a revision-2 set (entry names relative to the payload,
// with folders, in UTF-8; one archive for the payload). It names no method: each entry is
// decoded by its own method byte. Installers before revision 2 refuse it as an unknown method.
inline constexpr char kRevision2Code[] = "ZU2";

// "KOVA" followed by 0x1A.
inline constexpr uint8_t kArchiveSignature[5] = {'K', 'O', 'V', 'A', 0x1A};

// (CompressID, var recognized): accepts a method code that is not one of the built-in ones.
using TRecognizeEvent = TEvent<void(const std::string& CompressID, bool& recognized)>;

ZUT_DECLARE_EXCEPTION(EInvalidHeader);
ZUT_DECLARE_EXCEPTION(EInvalidHeaderArchiveType);
ZUT_DECLARE_EXCEPTION(EUnrecognizedCompressionMethod);
ZUT_DECLARE_EXCEPTION(ELZHBadDecodeTable);
ZUT_DECLARE_EXCEPTION(EInsufficientDiskSpace);
ZUT_DECLARE_EXCEPTION(EBadChecksum);
ZUT_DECLARE_EXCEPTION(EInvalidKey);
// An entry whose method byte selects no decoder, or a custom entry without its handler: nothing
// of it can be expanded, so nothing is written.
ZUT_DECLARE_EXCEPTION(EUnknownEntryMethod);
// An entry whose decoded bytes are more or fewer than its header's ExpandedSize.
ZUT_DECLARE_EXCEPTION(EBadExpandedSize);

// The fixed message texts of the engine.
inline constexpr char kMsgInvalidHeader[] = "Can't recognize compressed file header";
inline constexpr char kMsgArchiveType[] = "Archive type must be caMulti";
inline constexpr char kMsgBadDecodeTable[] = "Bad decode table in archive!";
inline constexpr char kMsgInsufficientSpace[] = "Not enough disk space to expand ";
inline constexpr char kMsgBadChecksum[] = "Bad checksum during expansion -- data may be invalid";
inline constexpr char kMsgInvalidKey[] = "File locked -- valid key required";
std::string UnrecognizedMethodMessage(const std::string& code);
// "Unknown compression method 9 in entry" (+ " \"name\"" when a name is given).
std::string UnknownEntryMethodMessage(uint8_t method, const std::string& name = "");
// "Entry expanded to 10 bytes, its header says 12 -- data may be invalid".
std::string BadExpandedSizeMessage(int64_t expanded, int32_t headerSize);

struct TArchiveHeader {
  uint8_t Signature[5] = {};
  char MethodID[3] = {};
  int32_t TotalSize = 0;
  uint8_t ArchiveType = 0;
  int32_t Reserved = 0;
  int32_t KeyMark = 0;

  void Decode(const uint8_t* p);  // kArchiveHeaderSize bytes
  void Encode(uint8_t* p) const;
};

struct TEntryHeader {
  int16_t NameLength = 0;
  int32_t FileDate = 0;
  int16_t Attributes = 0;
  int32_t ExpandedSize = 0;
  int32_t CompressedSize = 0;
  uint8_t Method = 0;
  int32_t Checksum = 0;
  int32_t LockFlag = 0;

  void Decode(const uint8_t* p);  // kEntryHeaderSize bytes
  void Encode(uint8_t* p) const;
};

// One entry as a list hands it to callers.
class TCompressedFileInfo : public TObject {
 public:
  TCompressedFileInfo() = default;
  TCompressedFileInfo(const TEntryHeader& h, int32_t headerPosition);
  int32_t FileDate = 0;
  int16_t Attributes = 0;
  int32_t ExpandedSize = 0;
  int32_t CompressedSize = 0;
  TCompressionMethod Method = TCompressionMethod::coNone;
  int32_t Checksum = 0;
  int32_t HeaderPosition = 0;
  bool Locked = false;
};

// The three-character archive code of a built-in method ("NON", "RLE", "LZH", "CUS", "LH5",
// "LH7", "LZM"); "" otherwise.
std::string MethodCode(TCompressionMethod m);

// Maps a code to its method; asks onRecognize about other codes (accepted ones are coCustom);
// raises EUnrecognizedCompressionMethod otherwise.
TCompressionMethod LookupMethod(const std::string& code, const TRecognizeEvent& onRecognize);

// Fills a header in memory; KeyMark is 2 for a positive key.
void BuildArchiveHeader(TArchiveHeader& header, const std::string& code, int32_t totalSize,
                        uint8_t archiveType, int32_t key);

// Reads and checks the archive header at the stream's position and returns its method code
// (kRevision2Code passes when revision2 is set, as a reader before that revision would not).
// Fewer than 21 bytes left make an empty archive (nothing read, nothing raised).
std::string ReadArchiveHeader(TStream& s, TArchiveHeader& header,
                              const TRecognizeEvent& onRecognize, int32_t key,
                              bool revision2 = true);

// Reads an entry header and its name; false when either is cut off, or when the header is too
// damaged to walk on (a negative name length or compressed size), which ends the walk.
bool ReadEntryHeader(TStream& s, TEntryHeader& header, std::string& name);

}  // namespace zut
