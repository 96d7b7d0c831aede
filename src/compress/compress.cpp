/*
 * Reads archives entry by entry, either collecting their headers into a list or decoding their
 * data into files under a target folder. Expansion first walks all the entry headers to refuse bad
 * names and methods, then returns to the first entry and writes file after file. An entry's data
 * goes through a stored copy, the OnExpand handler or a codec, and decoded data is then tested by
 * checksum and by size. Solid entries share one decoder kept in the object, so an archive header
 * must be read before its entries, and those entries taken in order.
 */
#include "compress/compress.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/sorted_order.h"
#include "common/text.h"
#include "compress/method_table.h"
#include "platform/platform.h"
#include "routines/file_routines.h"

namespace zut {

namespace {

// The largest int32_t, so an int32_t size compared with it always fits.
constexpr int32_t kUnlimited = 2147483647;

std::unique_ptr<TFileStream> OpenArchive(const std::string& archiveFile) {
  auto s = Platform().OpenFile(archiveFile, TFileAccess::faRead, TFileShare::fsExclusive,
                               TFileDisposition::fdOpenExisting);
  if (!s) throw EFOpenError(FormatMessage1("Cannot open file %s", archiveFile));
  return s;
}

}  // namespace

void TCompress::SetTargetPath(const std::string& value) {
  FTargetPath = value;
  // The path is later joined to entry names as plain text: "C:\App" and "a.txt" would otherwise
  // give "C:\Appa.txt". An empty path stays empty, because a lone backslash would mean the drive
  // root.
  if (!FTargetPath.empty() && FTargetPath.back() != '\\') FTargetPath += '\\';
}

std::string TCompress::ReadArchiveHeader(TStream& s, TArchiveHeader& header) {
  // The old solid state goes before the new header is read, so a header that raises cannot leave
  // the previous archive's decoder in use.
  FSolid.reset();
  FSolidNext = -1;
  FSolidBroken = false;
  FRevision = 1;
  std::string code = zut::ReadArchiveHeader(s, header, OnRecognize, Key, ReadsRevision2);
  if (code == kRevision2Code) FRevision = 2;
  return code;
}

bool TCompress::ReadEntryHeader(TStream& s, TEntryHeader& header, std::string& name) {
  // Taken before the read moves the stream: RunSolid compares this offset with the end of the
  // previous solid entry's data.
  FHeaderAt = s.Position();
  if (!zut::ReadEntryHeader(s, header, name)) return false;
  // Revision 2 stores UTF-8 names; older archives stored them in the ANSI code page.
  if (FRevision != 2) name = Platform().AnsiToUtf8(name);
  return true;
}

TCompressionMethod TCompress::LookupMethod(const std::string& code) {
  return zut::LookupMethod(code, OnRecognize);
}

void TCompress::BuildArchiveHeader(TArchiveHeader& header, const std::string& code,
                                   int32_t totalSize, uint8_t archiveType) {
  zut::BuildArchiveHeader(header, code, totalSize, archiveType, Key);
}

void TCompress::ListArchive(const std::string& archiveFile, TStringList& EntryList) {
  auto s = OpenArchive(archiveFile);
  // A file too short for an archive header and one entry header lists as empty instead of raising.
  if (s->Size() - s->Position() < kArchiveHeaderSize + kEntryHeaderSize) return;
  TArchiveHeader header;
  // The code is not needed here, but the call sets FRevision, which decides how ReadEntryHeader
  // converts names.
  ReadArchiveHeader(*s, header);
  TEntryHeader e;
  std::string name;
  while (ReadEntryHeader(*s, e, name)) {
    int64_t after = s->Position();
    // Steps back over the name and the fixed part to the offset where the entry header begins.
    // NameLength is used rather than name.size(), since conversion to UTF-8 can change the length.
    auto info = std::make_unique<TCompressedFileInfo>(
        e, static_cast<int32_t>(after - e.NameLength - kEntryHeaderSize));
    EntryList.AddObject(name, std::move(info));
    if (s->Seek(e.CompressedSize, TSeekOrigin::soCurrent) < 0) break;
  }
}

void TCompress::ExpandArchive(const std::string& archiveFile, TStringList* EntryList) {
  auto s = OpenArchive(archiveFile);
  TStringList written;
  TArchiveHeader header;
  const std::string CompressID = ReadArchiveHeader(*s, header);
  CheckEntries(*s);
  // 64 bits: the sizes of a damaged archive may sum past 32 bits.
  int64_t total = 0;
  TEntryHeader e;
  std::string name;
  auto skip = [&] { SkipEntry(*s, e, CompressID); };
  // The names asked for by their upper case, sorted once: one look-up an entry, not a pass over
  // the list (a scan list names thousands).
  std::vector<std::string> wanted;
  // An empty list differs from nullptr: it matches no name, so every entry read is passed over.
  if (EntryList) {
    std::vector<std::string> names;
    for (int i = 0; i < EntryList->Count(); ++i) names.push_back(UpperCase((*EntryList)[i]));
    for (size_t k : SortedOrder(names.size(), [&names](size_t a, size_t b) { return names[a] < names[b]; }))
      wanted.push_back(std::move(names[k]));
  }
  // The header is read before total is tested. Entries left out by the list count towards total
  // too.
  while (ReadEntryHeader(*s, e, name) && total < header.TotalSize) {
    if (EntryList && !std::binary_search(wanted.begin(), wanted.end(), UpperCase(name))) {
      skip();
      total += e.ExpandedSize;
      continue;
    }
    std::string path = FTargetPath + name;
    if (OnCheckFile) {
      // The handler may rewrite path; the space check, the folders and the output file all use
      // what it leaves.
      OnCheckFile(path, TCProcessMode::cpmExpand);
      if (path.empty()) {
        skip();
        continue;
      }
      // Leaves only the loop, so EntryList still receives the files written so far.
      if (path == "*") break;
    }
    if (FreeSpaceFor(path) < e.ExpandedSize)
      throw EInsufficientDiskSpace(kMsgInsufficientSpace + path);
    if (MakeDirectories) MakeDirectoryPath(ExtractFilePath(path));
    auto out = Platform().OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                                   TFileDisposition::fdCreateAlways);
    if (!out) {
      if (ExceptionOnFileError) throw EFCreateError(FormatMessage1("Cannot create file %s", path));
      // Moves the stream to the next header, and for a solid entry still feeds the shared decoder.
      skip();
      continue;
    }
    // Keeps the low 16 bits and clears the rest: 0x8020 becomes 0x00008020, without sign
    // extension.
    const uint32_t attributes = static_cast<uint16_t>(e.Attributes);
    try {
      ExpandEntry(*out, *s, e.CompressedSize, e.ExpandedSize, e.Checksum,
                  static_cast<TCompressionMethod>(e.Method), CompressID, e.LockFlag);
    } catch (const EInvalidKey&) {
      // The file is open for exclusive use, so it is closed before it is deleted.
      out.reset();
      Platform().DeleteFile(path);
      throw;
    } catch (...) {
      // Errors other than a wrong key keep the partial file, with its attributes set.
      out.reset();
      Platform().SetFileAttributes(path, attributes);
      throw;
    }
    // Set after the last write and while the stream still exists; the attributes go by path once
    // it is closed.
    out->SetDosDateTime(e.FileDate);
    written.Add(path);
    out.reset();
    Platform().SetFileAttributes(path, attributes);
    total += e.ExpandedSize;
  }
  if (EntryList) EntryList->AssignTexts(written);
}

void TCompress::ExpandEntry(TStream& dest, TStream& source, int32_t CompressedSize,
                            int32_t ExpandedSize, int32_t Checksum, TCompressionMethod Method,
                            const std::string& CompressID, int32_t LockFlag) {
  const TMethodInfo* row = FindMethod(Method);
  if (!row || (Method == TCompressionMethod::coCustom && !OnExpand))
    throw EUnknownEntryMethod(UnknownEntryMethodMessage(static_cast<uint8_t>(Method)));
  if (Method != TCompressionMethod::coNone && LockFlag > 0 && Key == 0)
    throw EInvalidKey(kMsgInvalidKey);
  if (Method == TCompressionMethod::coNone) {
    // Stored bytes are the file: a header that gives two sizes cannot be right.
    if (ExpandedSize != CompressedSize)
      throw EBadExpandedSize(BadExpandedSizeMessage(CompressedSize, ExpandedSize));
    if (CompressedSize > 0) dest.CopyFrom(source, CompressedSize);
    return;
  }
  int32_t checksum = 0;
  // dest may already hold data, so the size is measured from here: a start of 1000 and an end of
  // 1500 make 500 bytes.
  const int64_t start = dest.Position();
  if (Method == TCompressionMethod::coCustom) {
    OnExpand(dest, source, CompressedSize, ExpandedSize, CompressID, checksum);
  } else {
    try {
      // Only LockFlag 2 has the codec context unscramble the data; for other positive values the
      // key matters only in the checksum test.
      RunCodec(dest, source, LockFlag == 2, checksum, Method, ExpandedSize, CompressedSize);
    } catch (const ELZHBadDecodeTable&) {
      // A wrong key scrambles the data; its first symptom is usually a broken code table.
      if (LockFlag > 0) throw EInvalidKey(kMsgInvalidKey);
      throw;
    } catch (const ELZMADataError&) {
      if (LockFlag > 0) throw EInvalidKey(kMsgInvalidKey);
      throw;
    }
  }
  // A solid entry cut short (an abort, a stream that ended) fails even where its sum happens to
  // match; and a solid stream that gave wrong bytes cannot give right ones after them.
  const bool cut = row->Solid && FSolidBroken;
  // Unsigned addition wraps without undefined behaviour: Key 5 and checksum 0xFFFFFFFE give 3,
  // which matches a stored 3.
  const bool keyed = static_cast<uint32_t>(Key) + static_cast<uint32_t>(checksum) ==
                     static_cast<uint32_t>(Checksum);
  const bool summed = checksum == Checksum || (LockFlag > 0 && keyed);
  if (row->Solid && !summed) FSolidBroken = true;
  if (cut || !summed) {
    if (LockFlag > 0) throw EInvalidKey(kMsgInvalidKey);
    throw EBadChecksum(kMsgBadChecksum);
  }
  // A sum says nothing of bytes that are missing or zero: the count must match as well.
  const int64_t expanded = dest.Position() - start;
  if (expanded != ExpandedSize) {
    if (row->Solid) FSolidBroken = true;
    throw EBadExpandedSize(BadExpandedSizeMessage(expanded, ExpandedSize));
  }
}

// A method with neither a solid decoder nor an Expand routine produces no output here.
void TCompress::RunCodec(TStream& dest, TStream& source, bool scrambled, int32_t& checksum,
                         TCompressionMethod Method, int32_t ExpandedSize, int32_t CompressedSize) {
  TCodecContext ctx(source, dest, CompressedSize, Key != 0 && scrambled, Key, OnShowProgress);
  const TMethodInfo* row = FindMethod(Method);
  if (row && row->Solid)
    RunSolid(ctx, source, CompressedSize, ExpandedSize, row->X86);
  else if (row && row->Expand)
    row->Expand(ctx, ExpandedSize);
  checksum = ctx.OutputSum();
  ctx.FinishOutput();
}

void TCompress::RunSolid(TCodecContext& ctx, TStream& source, int32_t CompressedSize,
                         int32_t ExpandedSize, bool x86) {
  const int64_t start = source.Position();
  // Taken once and cleared, so a header vouches for one entry only; a call without a fresh header
  // skips the order test.
  const int64_t headerAt = std::exchange(FHeaderAt, -1);
  // With data starting at 140 and 60 compressed bytes, FSolidNext is 200: a next header at 200
  // passes, one at 260 raises. The first solid entry has no predecessor to compare with.
  if (FSolidBroken || (FSolid && headerAt >= 0 && headerAt != FSolidNext))
    throw ELZMADataError(
        "Entry of a solid archive after one that was skipped or damaged: expand in order");
  // Kept across entries because later ones refer back to bytes of earlier ones in its dictionary.
  if (!FSolid)
    FSolid = FRevision == 2 ? std::make_unique<TLZMADecoder>(kMaxLZMADictionaryRevision2,
                                                             kMaxLZMAContextBitsRevision2)
                            : std::make_unique<TLZMADecoder>();
  FSolidBroken = true;  // until this entry's decode returns
  FSolid->Expand(ctx, ExpandedSize, x86);
  if (ctx.EndOfInput) return;  // cut short: the checksum test reports it
  FSolidBroken = false;
  // The last entry's share ends with the coder's final bytes, which the decoder does not need.
  FSolidNext = start + std::max<int32_t>(CompressedSize, 0);
  // Puts the stream exactly where the next entry header begins, even if the decoder stopped short
  // of it.
  if (source.Position() != FSolidNext) source.Seek(FSolidNext, TSeekOrigin::soBeginning);
}

void TCompress::CheckEntry(uint8_t method, const std::string& name) const {
  CheckEntryName(name);
  const auto m = static_cast<TCompressionMethod>(method);
  // Must agree with the test in ExpandEntry, or an unknown method would raise only after files had
  // been written.
  if (!FindMethod(m) || (m == TCompressionMethod::coCustom && !OnExpand))
    throw EUnknownEntryMethod(UnknownEntryMethodMessage(method, name));
}

void TCompress::CheckEntries(TStream& s) const {
  const int64_t start = s.Position();
  TEntryHeader e;
  std::string name;
  while (zut::ReadEntryHeader(s, e, name)) {
    CheckEntry(e.Method, name);
    if (s.Seek(e.CompressedSize, TSeekOrigin::soCurrent) < 0) break;
  }
  // Reached only when every entry passes; an exception leaves s at the refused entry.
  s.Seek(start, TSeekOrigin::soBeginning);
}

void TCompress::SkipEntry(TStream& source, const TEntryHeader& e, const std::string& CompressID) {
  const TMethodInfo* row = FindMethod(static_cast<TCompressionMethod>(e.Method));
  if (!row || !row->Solid) {
    source.Seek(e.CompressedSize, TSeekOrigin::soCurrent);
    return;
  }
  // Its position has to advance with the bytes written, since ExpandEntry checks the size through
  // dest.Position(). A skipped solid entry can therefore raise the same errors as an expanded one.
  TNullStream sink;
  ExpandEntry(sink, source, e.CompressedSize, e.ExpandedSize, e.Checksum,
              static_cast<TCompressionMethod>(e.Method), CompressID, e.LockFlag);
}

int32_t TCompress::FreeSpaceFor(const std::string& path) {
  if (!CheckSpaceBeforeExpand) return kUnlimited;
  const std::string up = UpperCase(path);
  int drive = 0;
  // 'C' is 67, giving drive 3. A path without a drive letter keeps 0, while "1:" gives -15 and is
  // treated as unlimited below.
  if (up.size() > 1 && up[1] == ':') drive = static_cast<uint8_t>(up[0]) - 64;
  // No such drive letter: the query could only fail.
  if (drive < 0 || drive > 26) return kUnlimited;
  int64_t space = Platform().DiskFree(drive);
  if (space < 0) return kUnlimited;
  // Clamped before narrowing to int32_t: 5000000000 free bytes are reported as 2147483647.
  space = std::min<int64_t>(space, kUnlimited);
  if (space < kUnlimited && Platform().FileExists(path)) {
    int64_t size = Platform().GetFileSize(path);
    // The existing file will be replaced, so its bytes count as free: 1000 free and an old file of
    // 300 give 1300.
    if (size > 0) space = std::min<int64_t>(space + size, kUnlimited);
  }
  return static_cast<int32_t>(space);
}

void TCompress::MakeDirectoryPath(const std::string& folder) {
  // Receives the folder that could not be made; whether a file stands there selects the message.
  std::string failed;
  if (!MakeFolderPath(folder, &failed))
    throw EInOutError(Platform().FileExists(failed) ? "I/O error 183" : "I/O error 3");
}

bool TCompress::NameInList(const TStringList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list[i], name)) return true;
  return false;
}

}  // namespace zut
