/*
 * Reads the records of an archive and builds its header and error texts. ReadArchiveHeader comes
 * first and checks signature, archive type and method code in that order; ReadEntryHeader then
 * reads one entry header with its name. A bad archive header throws, while a damaged or cut-off
 * entry header only returns false. The Decode methods copy fields from fixed offsets and check
 * nothing, so the checks lie with these two readers.
 */
#include "compress/archive_format.h"

#include <cstring>

#include "common/bytes.h"
#include "common/text.h"
#include "compress/method_table.h"

namespace zut {

std::string UnrecognizedMethodMessage(const std::string& code) {
  return "Unrecognized compression method: \"" + code + "\" in header";
}

// coCustom has its own wording because that method is known and only its decoder is absent. The
// name is escaped so that control characters in it show as \xNN.
std::string UnknownEntryMethodMessage(uint8_t method, const std::string& name) {
  return (method == static_cast<uint8_t>(TCompressionMethod::coCustom)
              ? std::string("Custom compression method without a decoder in entry")
              : "Unknown compression method " + DecimalText(method) + " in entry") +
         (name.empty() ? "" : " \"" + PrintableText(name) + "\"");
}

std::string BadExpandedSizeMessage(int64_t expanded, int32_t headerSize) {
  return "Entry expanded to " + DecimalText(expanded) + " bytes, its header says " +
         DecimalText(headerSize) + " -- data may be invalid";
}

// Fields are packed without padding, so they are taken by offset and not by copying the struct;
// the last one ends at 17 + 4 = 21.
void TArchiveHeader::Decode(const uint8_t* p) {
  std::memcpy(Signature, p, 5);
  std::memcpy(MethodID, p + 5, 3);
  TotalSize = GetI32(p + 8);
  ArchiveType = p[12];
  Reserved = GetI32(p + 13);
  KeyMark = GetI32(p + 17);
}

void TEntryHeader::Decode(const uint8_t* p) {
  NameLength = GetI16(p);
  FileDate = GetI32(p + 2);
  Attributes = GetI16(p + 6);
  ExpandedSize = GetI32(p + 8);
  CompressedSize = GetI32(p + 12);
  Method = p[16];
  Checksum = GetI32(p + 17);
  LockFlag = GetI32(p + 21);
}

// The method byte is cast without a range check: the enum is based on uint8_t, so a value like 9
// is kept although no enumerator has it.
TCompressedFileInfo::TCompressedFileInfo(const TEntryHeader& h, int32_t headerPosition)
    : FileDate(h.FileDate),
      Attributes(h.Attributes),
      ExpandedSize(h.ExpandedSize),
      CompressedSize(h.CompressedSize),
      Method(static_cast<TCompressionMethod>(h.Method)),
      Checksum(h.Checksum),
      HeaderPosition(headerPosition),
      Locked(h.LockFlag > 0) {}

std::string MethodCode(TCompressionMethod m) {
  const TMethodInfo* row = FindMethod(m);
  return row ? row->Code : "";
}

TCompressionMethod LookupMethod(const std::string& code, const TRecognizeEvent& onRecognize) {
  // The first row of a code is the archive's method (rows that share a stream come after it).
  for (int i = 0; i < MethodCount(); ++i)
    if (code == MethodTable()[i].Code) return MethodTable()[i].Method;
  // Asked only after the table, so a handler cannot take over a built-in code. recognized starts
  // false: a handler that leaves it alone refuses the code.
  if (onRecognize) {
    bool recognized = false;
    onRecognize(code, recognized);
    if (recognized) return TCompressionMethod::coCustom;
  }
  throw EUnrecognizedCompressionMethod(UnrecognizedMethodMessage(code));
}

void BuildArchiveHeader(TArchiveHeader& header, const std::string& code, int32_t totalSize,
                        uint8_t archiveType, int32_t key) {
  std::memcpy(header.Signature, kArchiveSignature, 5);
  // A short code is filled up with zero bytes and a long one is cut to three characters.
  for (size_t i = 0; i < 3; ++i) header.MethodID[i] = i < code.size() ? code[i] : '\0';
  header.TotalSize = totalSize;
  header.ArchiveType = archiveType;
  header.Reserved = 0;
  header.KeyMark = key > 0 ? 2 : 0;
}

std::string ReadArchiveHeader(TStream& s, TArchiveHeader& header,
                              const TRecognizeEvent& onRecognize, int32_t key, bool revision2) {
  int64_t pos = s.Position();
  int64_t size = s.Size();
  // The caller gets a valid "NON" header here, with the stream still where it was.
  if (pos < 0 || size - pos < kArchiveHeaderSize) {
    BuildArchiveHeader(header, "NON", 0, caMulti, key);
    return "NON";
  }
  uint8_t raw[kArchiveHeaderSize];
  s.ReadBuffer(raw, kArchiveHeaderSize);
  header.Decode(raw);
  if (std::memcmp(header.Signature, kArchiveSignature, 5) != 0)
    throw EInvalidHeader(kMsgInvalidHeader);
  if (header.ArchiveType != caMulti) throw EInvalidHeaderArchiveType(kMsgArchiveType);
  // MethodID has no terminating zero, so the length must be given.
  std::string code(header.MethodID, 3);
  // Called for its exception only; the method found is not used. kRevision2Code skips it because
  // it names no method.
  if (!revision2 || code != kRevision2Code) LookupMethod(code, onRecognize);
  return code;
}

bool ReadEntryHeader(TStream& s, TEntryHeader& header, std::string& name) {
  uint8_t raw[kEntryHeaderSize];
  // From here on header and name may be partly overwritten, so they count only when the result is
  // true. The stream then stands just behind the name.
  if (s.Read(raw, kEntryHeaderSize) != kEntryHeaderSize) return false;
  header.Decode(raw);
  // A negative size cannot come from a writer; walking on could step backwards forever.
  if (header.NameLength < 0 || header.CompressedSize < 0) return false;
  // Sized first, so that Read can write straight into the string; the 16-bit length limits it to
  // 32767 bytes.
  name.assign(static_cast<size_t>(header.NameLength), '\0');
  if (header.NameLength > 0 && s.Read(name.data(), header.NameLength) != header.NameLength)
    return false;
  return true;
}

}  // namespace zut
