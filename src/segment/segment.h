// The segment reader: finds the segments of a set one after another (asking for missing disks),
// reads them as one stream, reads the scan blocks, and expands each chosen archive through the
// inherited TCompress from a temporary copy.
#pragma once

#include <cstdint>
#include "common/event.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "common/string_list.h"
#include "compress/compress.h"
#include "platform/stream.h"
#include "segment/segment_format.h"

namespace zut {

// Every failure the reader detects itself; the messages begin with "(TSegCompress) ".
ZUT_DECLARE_EXCEPTION(ESegError);

// A segment file whose size or CRC-32C differs from the set's integrity record, raised before
// any file is expanded from it. SegmentName is the file to name to the user (such as
// "zutsetup.002"; "install.cfg" when the record itself cannot be read); Detail says what differs.
class ESegDamaged : public ESegError {
 public:
  ESegDamaged(std::string segmentName, std::string detail);
  std::string SegmentName;
  std::string Detail;
};

inline constexpr char kMsgSegIDHeader[] = "(TSegCompress) Invalid Segment ID Header";
inline constexpr char kMsgSegHeaderID[] = "(TSegCompress) Invalid Segment Header ID";
inline constexpr char kMsgScanIDHeader[] = "(TSegCompress) Invalid Scan ID Header";
inline constexpr char kMsgArcIDHeader[] = "(TSegCompress) Invalid Archive ID Header";
inline constexpr char kMsgArcSequence[] = "(TSegCompress) Invalid Archive sequence number";
inline constexpr char kMsgStreamOpen[] = "(TSegCompress) Stream open failed";
inline constexpr char kMsgStreamRead[] = "(TSegCompress) Stream read failed";
inline constexpr char kMsgAborted[] = "(TSegCompress) Operation aborted by user";
// Our own, for what a set may not hold: lengths the transfer buffer cannot take, negative sizes,
// a segment that delivers less than its size, a set beyond the last segment number.
inline constexpr char kMsgTemplateLength[] = "(TSegCompress) Invalid template length";
inline constexpr char kMsgLineWidth[] = "(TSegCompress) Invalid scan line width";
inline constexpr char kMsgScanSize[] = "(TSegCompress) Invalid scan list size";
inline constexpr char kMsgArcSize[] = "(TSegCompress) Invalid archive size";
inline constexpr char kMsgSegmentShort[] = "(TSegCompress) Segment read failed: ";
inline constexpr char kMsgTooManySegments[] = "(TSegCompress) Too many segments";

// The questions shown while mounting.
inline constexpr char kQuestionTail[] = "Correct and then press OK, or Cancel to abort";
std::string MissingSegmentQuestion(const std::string& SegName);
std::string WrongSegmentQuestion();

// One archive of the set, built from its scan block.
class TSegArc : public TObject {
 public:
  std::string Template;
  std::string TemplatePath;
  uint16_t Sequence = 0;
  uint8_t ScanByte = 0;
  TStringList Files;
};

// Owns its entries.
class TSegArcList {
 public:
  TSegArcList() = default;
  TSegArcList(const TSegArcList&) = delete;
  TSegArcList& operator=(const TSegArcList&) = delete;
  ~TSegArcList() { Clear(); }

  int Count() const { return static_cast<int>(Items.size()); }
  TSegArc& operator[](int i) const { return *Items.at(CheckIndex(i)); }
  void Add(std::unique_ptr<TSegArc> arc) { Items.push_back(std::move(arc)); }
  // Takes an entry out and frees it.
  void Delete(int i) { Items.erase(Items.begin() + CheckIndex(i)); }
  // Frees the entries, first one first.
  void Clear();

 private:
  int CheckIndex(int i) const;
  std::vector<std::unique_ptr<TSegArc>> Items;
};

// How a building side would walk its source folders; the reader only stores it (SegBuildMode).
enum class TBuildMode { bmFlat, bmRecursive };
// Ordinal 0 at creation; smExpand while expanding.
enum class TSegMode { smIdle = 0, smExpand = 1 };

using TSegBeforeEvent =
    TEvent<void(TSegMode SegMode, const std::string& SegName, uint16_t SegNumber)>;
using TSegAfterEvent = TSegBeforeEvent;
using TSegBeforeExpandEvent = TEvent<void(TSegArcList& SegArcList)>;
using TSegAfterArchiveEvent =
    TEvent<void(const TSegArcHeader& SegArcHdr, const std::string& Template)>;
using TSegShowProgressEvent = TEvent<void(int32_t PercentageDone)>;

class TSegCompress : public TCompress {
 public:
  TSegCompress();
  ~TSegCompress() override;

  const std::string& SegBaseName() const { return FSegBaseName; }
  void SetSegBaseName(const std::string& value);
  const std::string& SegDir() const { return FSegDir; }
  void SetSegDir(const std::string& value);
  const std::string& SegExt() const { return FSegExt; }
  void SetSegExt(const std::string& value);
  bool SegPopUp = true;
  // The file beside segment 1 whose "Segment Check" section holds the set's integrity record;
  // empty: no record is looked for. A set without the record is read as the format has it.
  std::string SegCheckFile = kSegCheckFile;
  // The building side's segment size (raised to kMinSegSize); stored, never used by reading.
  int32_t SegSize() const { return FSegSize; }
  void SetSegSize(int32_t value);
  const std::string& SegTmpDir() const { return FSegTmpDir; }
  void SetSegTmpDir(const std::string& value);

  TSegBeforeEvent OnSegBefore;
  TSegAfterEvent OnSegAfter;
  TSegBeforeExpandEvent OnSegBeforeExpand;
  TSegAfterArchiveEvent OnSegAfterArchive;
  TSegShowProgressEvent OnSegShowProgress;
  // Repaints the owner form after the input box has closed.
  TEvent<void()> OnRepaintOwner;

  // Reads the whole set into SegArcList and expands its archives.
  void ExpandSegments(TSegArcList& SegArcList);

  // Run-time state.
  uint16_t SegNumber() const { return FSegNumber; }
  const std::string& SegName() const { return FSegName; }
  const std::string& SegPath() const { return FSegPath; }
  TSegMode SegMode() const { return FSegMode; }
  bool Aborted() const { return FAborted; }
  // Lets a handler end the run at the next test ("(TSegCompress) Operation aborted by user").
  void Abort() { FAborted = true; }
  int64_t SegRemaining() const { return FSegRemaining; }
  // Whether the set carries an integrity record (known once segment 1 is open).
  bool SegChecked() const { return FSegChecked; }
  const std::string& TempArcName() const { return FTempArcName; }
  const std::string& ScanFileName() const { return FScanFileName; }

  // The steps of a run; public so that an inspector can walk a set with the same rules.
  // Each needs the transfer buffer of a run (BeginRun/EndRun).
  void BeginRun();
  void EndRun();
  void ReadSegmentSet(TSegArcList& List);
  void OpenSegment(uint16_t N);
  void MountSegment();
  bool PromptSegDir();
  void BuildSegmentPath(const std::string& Folder);
  void ReadSegIDHeader();
  uint16_t ReadSegHeader();
  void ReadSpanned(uint8_t* Buffer, int32_t Count);
  // Reads Count bytes of the segment stream into stream (nullptr drops them), in chunks.
  void CopySpanned(TStream* dest, int64_t Count, bool showProgress);
  // The next size bytes of the set into the temporary archive FTempArcName (created anew), then
  // every segment read so far checked whole.
  void CopyToTempArchive(int64_t size, bool showProgress);
  void ReadScanBlock(TSegArc& Arc);
  // Reads archive headers until the one of Arc, skipping earlier ones; returns it.
  TSegArcHeader LocateArchive(const TSegArc& Arc);
  void ExpandSegArc(TSegArc& Arc);
  void CloseSegment();
  // With an integrity record: reads the rest of the open segment into a spill file, so that its
  // CRC is known, and raises ESegDamaged when it differs. Called before anything read so far is
  // expanded; ReadSpanned then delivers the spilled bytes first, so nothing is read twice.
  void VerifySegmentsRead();
  // For a step that failed on a set with a record: raises ESegDamaged when the segment being read
  // does not match (damage explains the failure better than the failure itself); returns when it
  // matches or cannot be checked, and the caller rethrows its own failure.
  void VerifyAfterFailure();
  void SuspendEvents();
  void RestoreEvents();
  // folder (one trailing backslash removed) + "\" + base name + ext; an existing file is deleted.
  static std::string MakeTempName(const std::string& folder, const std::string& baseName,
                                  const std::string& ext);

 protected:
  uint8_t* TransferBuffer() { return FTransferBuffer.data(); }
  void Fail(const char* message);

 private:
  std::string FSegBaseName = "SegData";
  std::string FSegDir = "a:\\";
  std::string FSegExt;
  int32_t FSegSize = kDefaultSegSize;
  std::string FSegTmpDir;

  uint16_t FSegNumber = 0;
  std::string FSegName;
  std::string FSegPath;
  TSegMode FSegMode = TSegMode::smIdle;
  bool FAborted = false;
  int64_t FSegRemaining = 0;
  std::vector<uint8_t> FTransferBuffer;
  std::string FTempArcName;
  std::string FScanFileName;
  std::unique_ptr<TFileStream> FSegStream;

  void ReadSegments(TSegArcList& List);
  // The integrity record and the running check of the open segment.
  void LoadSegmentChecks();
  void StartSegmentCheck();
  void FinishSegmentCheck();
  // Bytes of the open segment as they are read, into its CRC and digest.
  void TakeSegmentBytes(const uint8_t* p, int32_t n);
  void DropSpill();
  bool FSegChecked = false;
  std::vector<std::pair<std::string, TSegmentCheck>> FSegChecks;  // upper-cased file name
  TSegmentCheck FSegExpected;                                     // of the open segment
  uint32_t FSegCrc = 0;
  std::unique_ptr<TSha256> FSegDigest;  // when the record has the open segment's digest
  int64_t FSegUnread = 0;  // bytes of the open segment file not yet read from it
  std::unique_ptr<TFileStream> FSpill;
  std::string FSpillPath;

  struct TSavedEvents {
    TCompressEvent OnCompress;
    TExpandEvent OnExpand;
    TRecognizeEvent OnRecognize;
    TFilenameCheckEvent OnCheckFile;
    TShowProgressEvent OnShowProgress;
  };
  std::unique_ptr<TSavedEvents> FSaved;
};

class TSegCompEZ : public TSegCompress {
 public:
  TSegCompEZ() = default;

  // Building-side settings of the component, kept so that its owner can set them as before:
  // expanding never reads them (sets are made by src/builder, with settings of its own).
  TBuildMode SegBuildMode = TBuildMode::bmRecursive;
  TCompressionMethod SegCompType = TCompressionMethod::coLZH;
  bool SegMultiArc = false;
  const TStringList& SegSource() const { return FSegSource; }
  void SetSegSource(const TStringList& value) { FSegSource.AssignTexts(value); }

  // Expands the whole set; afterwards SegSource holds one template per archive.
  void SegExpand();
  TSegArcList& ArcList() { return FArcList; }
  TStringList& SegSourceList() { return FSegSource; }

 private:
  TSegArcList FArcList;
  TStringList FSegSource;
};

}  // namespace zut
