// TCompress: lists and expands multi-file archives, restoring dates and attributes and testing
// checksums and keys. The segment reader derives from it.
//
// Errors of ExpandArchive and ExpandEntry (every one derives from zut::Exception; an exception
// ends the whole ExpandArchive call, files written before it stay):
//   header errors of ReadArchiveHeader  EInvalidHeader, EInvalidHeaderArchiveType,
//                                       EUnrecognizedCompressionMethod (archive_format.h)
//   EFOpenError                         the archive cannot be opened (ExpandArchive)
//   EUnsafeEntryName, EUnknownEntryMethod  an entry of the archive whose name could reach outside
//                                       the target folder, or which no decoder here expands:
//                                       raised before the archive's first file is written
//   EFCreateError                       an output file cannot be created, ExceptionOnFileError set
//   EInsufficientDiskSpace              CheckSpaceBeforeExpand set and the entry does not fit
//   EInOutError                         a folder cannot be made (MakeDirectories)
//   EBadChecksum                        the expanded bytes do not match the entry's checksum (also
//                                       after an abort through OnShowProgress)
//   EBadExpandedSize                    the checksum matches, but not the number of bytes
//   EInvalidKey                         a locked entry without the right key; also a locked entry
//                                       whose data a decoder finds damaged
//   ELZHBadDecodeTable                  an LH5/LH7 code table that cannot be (unlocked entry)
//   ELZMADataError                      damaged LZMA data, or an entry of a solid archive that
//                                       does not follow the one expanded before it
//   ELZMADictionaryError                an LZMA dictionary over kMaxLZMADictionary or one that
//                                       cannot be allocated, raised before allocating it
//   EWriteError                         the output cannot be written (a full disk)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/entry_name.h"
#include "common/event.h"
#include "common/string_list.h"
#include "compress/archive_format.h"
#include "compress/codec_context.h"
#include "compress/lzma_decoder.h"
#include "platform/stream.h"

namespace zut {

// Expansion passes only cpmExpand; cpmCompress belongs to a compression side this engine does
// not have.
enum class TCProcessMode { cpmCompress = 0, cpmExpand = 1 };

// (var filepath, mode): an empty path skips the file, "*" stops the archive.
using TFilenameCheckEvent = TEvent<void(std::string& filepath, TCProcessMode mode)>;
// Decodes a coCustom entry: reads Sourcesize bytes from source, writes dest, sets checksum.
using TExpandEvent =
    TEvent<void(TStream& dest, TStream& source, int32_t Sourcesize, int32_t Destsize,
                const std::string& CompressID, int32_t& checksum)>;
// The compression side; never called by expansion.
using TCompressEvent = TEvent<void(TStream& dest, TStream& source, std::string& CompressID,
                                   int32_t& Outputsize, int32_t& checksum)>;

class TCompress {
 public:
  TCompress() = default;
  virtual ~TCompress() = default;
  TCompress(const TCompress&) = delete;
  TCompress& operator=(const TCompress&) = delete;

  TCompressEvent OnCompress;  // kept for the component's owners; nothing here ever calls it
  TExpandEvent OnExpand;
  TFilenameCheckEvent OnCheckFile;
  TRecognizeEvent OnRecognize;
  TShowProgressEvent OnShowProgress;

  // Either empty or ending in a backslash (one is appended when missing).
  const std::string& TargetPath() const { return FTargetPath; }
  void SetTargetPath(const std::string& value);

  bool MakeDirectories = false;
  bool ExceptionOnFileError = false;
  int32_t Key = 0;
  bool CheckSpaceBeforeExpand = false;
  // Off: archives of revision-2 sets are refused by their code, as installers before that
  // revision refuse them (for the tests of that refusal).
  bool ReadsRevision2 = true;
  // The revision of the archive whose header was read last: 2 for kRevision2Code, else 1.
  int ArchiveRevision() const { return FRevision; }

  // Appends one line per entry (stored name + a TCompressedFileInfo) to EntryList.
  void ListArchive(const std::string& archiveFile, TStringList& EntryList);
  // Expands every entry (EntryList nullptr) or those named in EntryList; on return EntryList
  // holds the full paths of the files written.
  void ExpandArchive(const std::string& archiveFile, TStringList* EntryList);

  // Expands one entry whose data begins at source's position into dest and tests its checksum.
  void ExpandEntry(TStream& dest, TStream& source, int32_t CompressedSize, int32_t ExpandedSize,
                   int32_t Checksum, TCompressionMethod Method, const std::string& CompressID,
                   int32_t LockFlag);
  // Raises EUnsafeEntryName for a name that could be written outside the target folder (see
  // common/entry_name.h) and EUnknownEntryMethod for a method byte this component cannot decode
  // (coCustom without OnExpand included).
  void CheckEntry(uint8_t method, const std::string& name) const;
  // CheckEntry on every entry from s's position (just behind the archive header) to the end;
  // s is left where it was. ExpandArchive runs it first: an archive it refuses writes nothing.
  void CheckEntries(TStream& s) const;
  // Passes over one entry whose data begins at source's position: a seek, or for an entry of a
  // solid archive a decode into nothing (the entries after it need its bytes in the dictionary).
  void SkipEntry(TStream& source, const TEntryHeader& e, const std::string& CompressID);
  // Runs the decoder of Method through a codec context; returns the sum of the bytes written.
  void RunCodec(TStream& dest, TStream& source, bool scrambled, int32_t& checksum,
                TCompressionMethod Method, int32_t ExpandedSize, int32_t CompressedSize);

  // The archive header routines of this component (they consult OnRecognize and Key). Reading
  // an archive header starts a new solid stream: the entries read after it are its entries.
  std::string ReadArchiveHeader(TStream& s, TArchiveHeader& header);
  bool ReadEntryHeader(TStream& s, TEntryHeader& header, std::string& name);
  TCompressionMethod LookupMethod(const std::string& code);
  void BuildArchiveHeader(TArchiveHeader& header, const std::string& code, int32_t totalSize,
                          uint8_t archiveType);

  // Free bytes for writing path (2147483647 when not checked or unknown).
  int32_t FreeSpaceFor(const std::string& path);
  // Creates a folder and its missing parents (MakeFolderPath); a drive root is never created.
  // EInOutError "I/O error 183" when a file stands where a folder goes, else "I/O error 3".
  static void MakeDirectoryPath(const std::string& folder);
  // Whether any line equals name, ASCII case-insensitively.
  static bool NameInList(const TStringList& list, const std::string& name);

 private:
  std::string FTargetPath;
  int FRevision = 1;
  // The LZMA stream of the archive being read, created by its first solid entry. Entries must
  // come in archive order: the entry header read last (FHeaderAt, -1 when not read through this
  // component) has to begin where the previous entry's data ended (FSolidNext).
  std::unique_ptr<TLZMADecoder> FSolid;
  int64_t FSolidNext = -1;
  int64_t FHeaderAt = -1;
  bool FSolidBroken = false;
  void RunSolid(TCodecContext& ctx, TStream& source, int32_t CompressedSize, int32_t ExpandedSize,
                bool x86);
};

}  // namespace zut
