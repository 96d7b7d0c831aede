/*
 * Expands a set of archives stored end to end across numbered segment files. ExpandSegments opens
 * segment 1, reads every scan block (the names belonging to each archive) and then copies the
 * archives one by one to a temporary file that ExpandArchive unpacks. Apart from each segment's ID
 * header, the data comes through ReadSpanned, which opens the next segment when one runs out and
 * feeds the size, CRC and digest checks. FSegRemaining counts the bytes not yet handed out,
 * FSegUnread those not yet checked. Failures travel as exceptions, and FAborted marks the ones
 * that come from a cancelled run.
 */
#include "segment/segment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/crc32.h"
#include "common/entry_name.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "routines/file_routines.h"

namespace zut {

namespace {

// The caption of the mount questions.
constexpr char kQuestionCaption[] = "Error";
// A scan list names entries; more than this much expanded text is not a scan list.
constexpr int64_t kMaxScanListSize = 16 * 1024 * 1024;

// Deletes a file of ours when the step that made it ends, whichever way it ends.
class TTempFile {
 public:
  explicit TTempFile(std::string path) : Path(std::move(path)) {}
  ~TTempFile() { Delete(); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  // Clearing the path makes a second call, such as the destructor's after an early Delete, do
  // nothing, so a later file of the same name is not hit.
  void Delete() {
    if (!Path.empty()) DeleteOwnFile(Path);
    Path.clear();
  }

 private:
  std::string Path;
};

// Reads until count bytes or the end; returns the number read (-1 on a failed read).
int32_t ReadFull(TStream& s, uint8_t* p, int32_t count) {
  // A stream may deliver less than asked without being at its end, so only a read of 0 bytes ends
  // the loop early.
  int32_t done = 0;
  while (done < count) {
    int32_t got = s.Read(p + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The text up to the first zero byte of a zero-terminated buffer.
std::string ZeroTerminated(const uint8_t* p, size_t max) {
  // Without a zero byte the text is all max bytes; nothing beyond the buffer is looked at.
  const void* z = std::memchr(p, 0, max);
  size_t n = z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : max;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// The base class is built first, so the message is complete before the two strings are moved into
// the members.
ESegDamaged::ESegDamaged(std::string segmentName, std::string detail)
    : ESegError("(TSegCompress) Segment " + segmentName + " is damaged (" + detail + ")"),
      SegmentName(std::move(segmentName)),
      Detail(std::move(detail)) {}

std::string MissingSegmentQuestion(const std::string& SegName) {
  return "Unable to locate \"" + SegName + "\" on this segment!\n\r" + kQuestionTail;
}

std::string WrongSegmentQuestion() {
  return std::string("Incorrect segmented mounted!\n\r") + kQuestionTail;
}

// --- TSegArcList ---

void TSegArcList::Clear() {
  while (!Items.empty()) Items.erase(Items.begin());
}

// Hands the index back so that it can be checked inside an expression. With three items 0 to 2
// pass, while -1 and 3 throw.
int TSegArcList::CheckIndex(int i) const {
  if (i < 0 || i >= Count())
    throw EStringListError("List index out of bounds (" + DecimalText(i) + ")");
  return i;
}

// --- TSegCompress: properties ---

TSegCompress::TSegCompress() { SetSegTmpDir(""); }

TSegCompress::~TSegCompress() = default;

void TSegCompress::SetSegBaseName(const std::string& value) {
  FSegBaseName = value.empty() ? std::string("SegData") : LowerCase(ExtractFileName(value));
}

void TSegCompress::SetSegDir(const std::string& value) {
  FSegDir = value.empty() ? std::string("a:\\") : LowerCase(value);
}

// A leading dot counts as one of the three characters: ".dat" becomes ".da". Shorter values stay
// whole.
void TSegCompress::SetSegExt(const std::string& value) { FSegExt = value.substr(0, 3); }

void TSegCompress::SetSegSize(int32_t value) { FSegSize = std::max(value, kMinSegSize); }

void TSegCompress::SetSegTmpDir(const std::string& value) {
  std::string dir = value.empty() ? Platform().GetCurrentDir() : value;
  // Spelled as given: names compare without case on Windows anyway, and a spelling other than
  // the folder's own makes Wine search the folder for it on every open.
  FSegTmpDir = ExcludeTrailingBackslash(dir);
}

void TSegCompress::Fail(const char* message) { throw ESegError(message); }

// --- a run ---

void TSegCompress::BeginRun() { FTransferBuffer.assign(kSegBufferSize, 0); }

// Swapping with an empty vector gives the memory back, which clear() would not do. TransferBuffer
// has nothing to offer after this until the next BeginRun.
void TSegCompress::EndRun() {
  CloseSegment();
  std::vector<uint8_t>().swap(FTransferBuffer);
}

void TSegCompress::ExpandSegments(TSegArcList& SegArcList) {
  // A cancel in an earlier run would otherwise end this one at the first test of FAborted.
  FAborted = false;
  FSegMode = TSegMode::smExpand;
  BeginRun();
  TScopeExit release([this] { EndRun(); });
  MakeDirectoryPath(FSegTmpDir);
  SegArcList.Clear();
  ReadSegmentSet(SegArcList);
}

void TSegCompress::ReadSegmentSet(TSegArcList& List) {
  // Declared outside the try block, so the segment is closed only after the handlers below have
  // run: VerifyAfterFailure still needs the open stream to read the rest of it.
  TScopeExit close([this] { CloseSegment(); });
  try {
    ReadSegments(List);
  } catch (const ESegDamaged&) {
    throw;
  } catch (const std::exception&) {
    // Damage found here throws ESegDamaged in place of the error being handled, since a damaged
    // segment explains a bad header or a failed expansion better. Otherwise the call returns and
    // the first error goes on.
    VerifyAfterFailure();
    throw;
  }
}

void TSegCompress::ReadSegments(TSegArcList& List) {
  OpenSegment(1);
  ReadSegIDHeader();
  const uint16_t arcCount = ReadSegHeader();

  SuspendEvents();
  {
    TScopeExit restore([this] { RestoreEvents(); });
    for (int i = 0; i < arcCount; ++i) {
      auto arc = std::make_unique<TSegArc>();
      ReadScanBlock(*arc);
      // The position in the list is the number LocateArchive later looks for in the archive
      // headers.
      arc->Sequence = static_cast<uint16_t>(i);
      List.Add(std::move(arc));
    }
  }

  if (OnSegBeforeExpand) OnSegBeforeExpand(List);
  if (FAborted) Fail(kMsgAborted);

  // Counted after the handler has had the list, so that a changed list is followed. Archives whose
  // sequence number is no longer in it are skipped by LocateArchive.
  const int count = List.Count();
  for (int i = 0; i < count; ++i) ExpandSegArc(List[i]);
}

uint16_t TSegCompress::ReadSegHeader() {
  uint8_t b[TSegHeader::kSize] = {};
  ReadSpanned(b, TSegHeader::kSize);
  TSegHeader h;
  h.Parse(b);
  if (!h.Valid()) Fail(kMsgSegHeaderID);
  return h.ArcCount;
}

// Reads the stream directly and not through ReadSpanned, because this header must lie whole in its
// own segment. The counters and the checksum are therefore brought up to date here by hand;
// leaving that out would make FSegRemaining too large and the CRC wrong.
void TSegCompress::ReadSegIDHeader() {
  uint8_t b[TSegIDHeader::kSize] = {};
  if (!FSegStream || ReadFull(*FSegStream, b, TSegIDHeader::kSize) != TSegIDHeader::kSize)
    Fail(kMsgSegIDHeader);
  TSegIDHeader h;
  h.Parse(b);
  if (!h.Valid()) Fail(kMsgSegIDHeader);
  FSegRemaining -= TSegIDHeader::kSize;
  if (FSegChecked) {
    TakeSegmentBytes(b, TSegIDHeader::kSize);
    FSegUnread -= TSegIDHeader::kSize;
    if (FSegUnread == 0) FinishSegmentCheck();
  }
}

void TSegCompress::BuildSegmentPath(const std::string& Folder) {
  FSegName = SegmentFileName(FSegBaseName, FSegExt, FSegNumber);
  FSegPath = SegmentPath(Folder, FSegName);
}

// Finds segment N, asking until the right one is there or the user cancels, and leaves it open
// with its counters set and its size compared with the record. The ID header is only peeked at
// here: the final stream starts at byte 0, so ReadSegIDHeader has to follow before any data is
// read.
void TSegCompress::OpenSegment(uint16_t N) {
  FSegNumber = N;
  BuildSegmentPath(FSegDir);
  for (;;) {
    MountSegment();
    std::string question;
    if (!Platform().FileExists(FSegPath)) {
      question = MissingSegmentQuestion(FSegName);
    } else {
      TSegIDHeader id;
      {
        // The inner block closes this handle before the exclusive open further down, which an open
        // handle of our own could get refused.
        auto f = Platform().OpenFile(FSegPath, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                     TFileDisposition::fdOpenExisting);
        uint8_t b[TSegIDHeader::kSize] = {};
        if (!f || ReadFull(*f, b, TSegIDHeader::kSize) != TSegIDHeader::kSize) Fail(kMsgStreamOpen);
        id.Parse(b);
      }
      if (!id.Valid()) Fail(kMsgStreamOpen);
      if (id.SegNumber == N) break;
      question = WrongSegmentQuestion();
    }
    // OK goes round the loop again, through MountSegment, so a different folder can be entered
    // where SegPopUp is set.
    if (Platform().MessageBox(question, kQuestionCaption, mbOKCancel | mbIconError) != idOK) {
      FAborted = true;
      Fail(kMsgAborted);
    }
  }
  FSegStream = Platform().OpenFile(FSegPath, TFileAccess::faRead, TFileShare::fsExclusive,
                                   TFileDisposition::fdOpenExisting);
  if (!FSegStream) Fail(kMsgStreamOpen);
  FSegRemaining = FSegStream->Size();
  if (FSegRemaining < 0) {
    CloseSegment();
    Fail(kMsgStreamOpen);
  }
  // Loaded with the first segment and kept for the whole set. This must come before
  // StartSegmentCheck, which already looks up segment 1 in the list.
  if (N == 1) LoadSegmentChecks();
  StartSegmentCheck();
}

// Without a check file, or with one that has no entries in the check section, FSegChecked stays
// false and the set is read without these checks. An entry that cannot be parsed stops the run.
void TSegCompress::LoadSegmentChecks() {
  FSegChecked = false;
  FSegChecks.clear();
  if (SegCheckFile.empty()) return;
  // Windows' profile functions look for a name without a folder in the Windows directory, so the
  // path is made full before it is used for the digests.
  const std::string file = Platform().ExpandFileName(SegmentPath(FSegDir, SegCheckFile));
  if (!Platform().FileExists(file)) return;
  // Read whole now: on floppies the file is on disk 1, which is gone once disk 2 is in.
  const TConfigFile config(file);
  for (const auto& key : config.Keys(kSegCheckSection)) {
    TSegmentCheck check;
    if (!ParseSegmentCheck(config.GetString(kSegCheckSection, key), check))
      throw ESegDamaged(SegCheckFile, std::string("its [") + kSegCheckSection + "] entry " + key +
                                          " is not a size and a CRC-32C");
    FSegChecks.emplace_back(UpperCase(key), check);
  }
  FSegChecked = !FSegChecks.empty();
  // The digests, where the set has them, go with the checks of the same names (a segment the
  // checks do not name is refused when it is opened).
  for (const auto& key : Platform().GetProfileKeys(file, kSegDigestSection)) {
    const auto it = std::find_if(FSegChecks.begin(), FSegChecks.end(),
                                 [&](const auto& c) { return c.first == UpperCase(key); });
    if (it == FSegChecks.end()) continue;
    if (!ParseSha256Text(Platform().GetProfileString(file, kSegDigestSection, key, ""),
                         it->second.Digest))
      throw ESegDamaged(SegCheckFile, std::string("its [") + kSegDigestSection + "] entry " + key +
                                          " is not a SHA-256");
    it->second.HasDigest = true;
  }
}

void TSegCompress::TakeSegmentBytes(const uint8_t* p, int32_t n) {
  FSegCrc = Crc32cUpdate(FSegCrc, p, static_cast<size_t>(n));
  if (FSegDigest) FSegDigest->Update(p, static_cast<size_t>(n));
}

// Resets the counters and checksums for the segment just opened and compares its size before any
// data is used. With 1000 bytes recorded and 700 found, the segment is refused at once, with the
// remark that it is shorter than the set needs. A segment that the record does not name is refused
// too.
void TSegCompress::StartSegmentCheck() {
  FSegUnread = FSegRemaining;
  FSegCrc = 0;
  FSegDigest.reset();
  if (!FSegChecked) return;
  const std::string key = UpperCase(FSegName);
  const auto it = std::find_if(FSegChecks.begin(), FSegChecks.end(),
                               [&](const auto& c) { return c.first == key; });
  std::string problem;
  if (it == FSegChecks.end()) {
    problem = "the set's record does not name it";
  } else {
    FSegExpected = it->second;
    if (FSegExpected.HasDigest) FSegDigest = std::make_unique<TSha256>();
    if (FSegRemaining != FSegExpected.Size)
      problem = DecimalText(FSegRemaining) + " bytes, the set's record says " +
                DecimalText(FSegExpected.Size) +
                (FSegRemaining < FSegExpected.Size ? ": shorter than the set needs" : "");
  }
  if (!problem.empty()) {
    CloseSegment();
    throw ESegDamaged(FSegName, problem);
  }
}

// Valid only once FSegUnread is 0, when the sums cover the whole segment. The CRC goes first, so
// ordinary damage is reported as a CRC mismatch; a digest that differs although the CRC agrees is
// reported as a change to the set.
void TSegCompress::FinishSegmentCheck() {
  if (!FSegChecked) return;
  if (FSegCrc != FSegExpected.Crc)
    throw ESegDamaged(FSegName, "CRC-32C " + HexText(FSegCrc) + ", the set's record says " +
                                    HexText(FSegExpected.Crc));
  if (FSegDigest && FSegDigest->Final() != FSegExpected.Digest)
    throw ESegDamaged(FSegName, "its SHA-256 is not the set's record's: the set was changed after "
                                "it was built");
  FSegDigest.reset();
}

// Checks the open segment to its end before its data is used, without losing the reading position:
// the bytes not yet handed out go into a spill file. If 300 of 1000 bytes have been handed out,
// 700 are spilled, FSegUnread drops to 0 and FSegRemaining stays 700, which ReadSpanned then takes
// from the spill. A second call finds FSegUnread at 0 and does nothing. Earlier segments were
// checked as they ran out.
void TSegCompress::VerifySegmentsRead() {
  if (!FSegChecked || !FSegStream || FSegUnread == 0) return;
  FSpillPath = MakeTempName(FSegTmpDir, FSegBaseName, ".$L$");
  FSpill = Platform().OpenFile(FSpillPath, TFileAccess::faReadWrite, TFileShare::fsExclusive,
                               TFileDisposition::fdCreateAlways);
  if (!FSpill) Fail(kMsgStreamOpen);
  std::vector<uint8_t> buf(kSegBufferSize);
  while (FSegUnread > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kSegBufferSize, FSegUnread));
    const int32_t got = FSegStream->Read(buf.data(), n);
    if (got <= 0) throw ESegError(std::string(kMsgSegmentShort) + FSegName);
    TakeSegmentBytes(buf.data(), got);
    FSpill->WriteBuffer(buf.data(), got);
    FSegUnread -= got;
    Platform().ProcessMessages();
  }
  FinishSegmentCheck();
  // ReadSpanned goes on with the first spilled byte, so the file has to be back at its start.
  if (FSpill->Seek(0, TSeekOrigin::soBeginning) != 0) Fail(kMsgStreamRead);
}

void TSegCompress::VerifyAfterFailure() {
  // After a cancel there is no error to explain, and the rest of the segment need not be read.
  if (FAborted) return;
  try {
    VerifySegmentsRead();
  } catch (const ESegDamaged&) {
    throw;
  } catch (const std::exception&) {
    // The segment cannot be read to its end: the original failure says more.
  }
}

void TSegCompress::DropSpill() {
  // Closed before it is deleted, because Windows does not delete a file that is held open
  // exclusively.
  FSpill.reset();
  if (!FSpillPath.empty()) DeleteOwnFile(FSpillPath);
  FSpillPath.clear();
}

void TSegCompress::MountSegment() {
  if (SegPopUp) {
    const bool entered = PromptSegDir();
    if (OnRepaintOwner) OnRepaintOwner();
    if (!entered) {
      FAborted = true;
      Fail(kMsgAborted);
    }
    // The dialog may have changed FSegDir, so the path built by OpenSegment is made anew.
    BuildSegmentPath(FSegDir);
  }
  if (OnSegBefore) OnSegBefore(FSegMode, FSegName, FSegNumber);
  if (FAborted) Fail(kMsgAborted);
}

bool TSegCompress::PromptSegDir() {
  std::string text = FSegDir;
  const int saved = Platform().SetScreenCursor(0);
  TScopeExit restore([saved] { Platform().SetScreenCursor(saved); });
  const std::string caption = "Mount Segment #" + DecimalText(FSegNumber);
  for (;;) {
    if (!Platform().InputQuery(caption, "Directory Path:", text)) return false;
    if (!text.empty()) {
      FSegDir = text;  // as typed: the input box bypasses the setter
      return true;
    }
    // An empty answer is not taken: the box opens again with the folder used so far.
    text = FSegDir;
  }
}

// Fills Buffer with exactly Count bytes or throws, crossing segment ends as needed. With 30 bytes
// left and 100 wanted, it takes 30, opens the next segment, reads its ID header and takes the
// other 70. The change happens only when more bytes are wanted, so a read that ends exactly at a
// segment's end does not ask for the next disk.
void TSegCompress::ReadSpanned(uint8_t* Buffer, int32_t Count) {
  int32_t done = 0;
  int32_t left = Count;
  while (left > 0) {
    if (FSegRemaining == 0) {
      // The stream and the spill are released before OnSegAfter is called, so no handle is open on
      // the old segment when its handler runs or another disk is asked for.
      FSegStream.reset();
      DropSpill();
      if (OnSegAfter) OnSegAfter(FSegMode, FSegName, FSegNumber);
      if (FAborted) Fail(kMsgAborted);
      // The number is 16 bits wide; one more would wrap to 0.
      if (FSegNumber == 0xFFFF) Fail(kMsgTooManySegments);
      OpenSegment(static_cast<uint16_t>(FSegNumber + 1));
      ReadSegIDHeader();
    }
    const int32_t n =
        static_cast<int32_t>(std::min<int64_t>({kSegBufferSize, left, FSegRemaining}));
    // n is 0 when the segment just opened holds nothing but its ID header; the next round then
    // moves on to the following one.
    if (n > 0) {
      int32_t got;
      // Spilled bytes went into the checksums when they were spilled, so they are not counted
      // again here.
      if (FSpill) {
        got = FSpill->Read(Buffer + done, n);
        if (got <= 0) Fail(kMsgStreamRead);
      } else {
        got = FSegStream->Read(Buffer + done, n);
        // A segment that ends before its size (a disk pulled out, a file cut while open) would
        // otherwise be asked for forever.
        if (got <= 0) throw ESegError(std::string(kMsgSegmentShort) + FSegName);
        if (FSegChecked) {
          TakeSegmentBytes(Buffer + done, got);
          FSegUnread -= got;
          if (FSegUnread == 0) FinishSegmentCheck();
        }
      }
      done += got;
      left -= got;
      FSegRemaining -= got;
    }
    Platform().ProcessMessages();
  }
}

// A null dest skips Count bytes; they still pass through ReadSpanned, so segment changes and
// checks happen as usual. A Count of 0 never enters the loop, which also keeps the percentage from
// dividing by zero. With 50,000 of 200,000 bytes left the handler gets 75.
void TSegCompress::CopySpanned(TStream* dest, int64_t Count, bool showProgress) {
  const int64_t total = Count;
  int64_t left = Count;
  uint8_t* buf = TransferBuffer();
  while (left > 0) {
    std::memset(buf, 0, kSegBufferSize);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kSegBufferSize, left));
    ReadSpanned(buf, n);
    if (dest) dest->WriteBuffer(buf, n);
    left -= n;
    if (showProgress && OnSegShowProgress)
      OnSegShowProgress(static_cast<int32_t>((total - left) * 100 / total));
  }
}

std::string TSegCompress::MakeTempName(const std::string& folder, const std::string& baseName,
                                       const std::string& ext) {
  // The name is fixed for a folder, base name and extension, so a file left from an earlier step
  // or run is deleted first.
  std::string name = JoinPath(folder, baseName + ext);
  if (Platform().FileExists(name)) DeleteOwnFile(name);
  return name;
}

void TSegCompress::CopyToTempArchive(int64_t size, bool showProgress) {
  {
    auto f = Platform().OpenFile(FTempArcName, TFileAccess::faWrite, TFileShare::fsExclusive,
                                 TFileDisposition::fdCreateAlways);
    if (!f) Fail(kMsgStreamOpen);
    CopySpanned(f.get(), size, showProgress);
  }
  // The archive's last bytes may come from a segment that is not yet read to its end. Where the
  // set has checks, that segment is verified now, before the caller expands anything from the
  // copy.
  VerifySegmentsRead();
}

void TSegCompress::ReadScanBlock(TSegArc& Arc) {
  uint8_t hb[TSegScanHeader::kSize] = {};
  ReadSpanned(hb, TSegScanHeader::kSize);
  TSegScanHeader h;
  h.Parse(hb);
  if (!h.Valid()) Fail(kMsgScanIDHeader);
  // The template has to fit the transfer buffer with at least one byte to spare.
  if (h.TemplateLength >= kSegBufferSize) Fail(kMsgTemplateLength);
  if (h.ScanSize < 0) Fail(kMsgScanSize);

  uint8_t* buf = TransferBuffer();
  std::memset(buf, 0, kSegBufferSize);
  ReadSpanned(buf, h.TemplateLength);
  // Taken out of the buffer now, because CopyToTempArchive below uses the same buffer and
  // overwrites it.
  Arc.Template = ZeroTerminated(buf, h.TemplateLength);
  Arc.TemplatePath = ExtractFilePath(Arc.Template);
  Arc.ScanByte = h.ScanByte;
  Arc.Files.Clear();

  FTempArcName = MakeTempName(FSegTmpDir, FSegBaseName, ".$A$");
  TTempFile tempArc(FTempArcName);
  CopyToTempArchive(h.ScanSize, false);

  // The scan list is expanded into the temporary folder exactly as stored (the owner's handlers
  // are suspended), so where each entry lands is known beforehand: whatever this step creates
  // there is removed again, however it ends.
  const std::string savedTarget = TargetPath();
  TScopeExit restoreTarget([this, savedTarget] { SetTargetPath(savedTarget); });
  SetTargetPath(ExcludeTrailingBackslash(FSegTmpDir) + "\\");
  TStringList L;
  ListArchive(FTempArcName, L);
  // Where each entry lands, and what is removed again, follows from its name alone.
  for (int i = 0; i < L.Count(); ++i) CheckEntryName(L[i]);
  std::vector<std::unique_ptr<TTempFile>> created;
  // A sum in 64 bits, with negative sizes counted as 0 so that they cannot lower it. The limit is
  // applied to it before the expansion writes anything.
  int64_t listed = 0;
  for (int i = 0; i < L.Count(); ++i) {
    // ListArchive gives every line its TCompressedFileInfo.
    if (auto* info = static_cast<TCompressedFileInfo*>(L.Objects(i)))
      listed += std::max<int32_t>(info->ExpandedSize, 0);
    const std::string path = TargetPath() + L[i];
    // Only files that are not there yet are registered for removal, so this list does not delete
    // one that was there before.
    if (!Platform().FileExists(path)) created.push_back(std::make_unique<TTempFile>(path));
  }
  if (listed > kMaxScanListSize) Fail(kMsgScanSize);
  ExpandArchive(FTempArcName, &L);
  FScanFileName = L[0];
  TTempFile scanFile(FScanFileName);
  tempArc.Delete();

  auto sf = Platform().OpenFile(FScanFileName, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                TFileDisposition::fdOpenExisting);
  if (!sf) Fail(kMsgStreamOpen);
  int64_t left = sf->Size();
  if (left < 0) Fail(kMsgStreamRead);
  // A width of 0 would take no bytes per round and the loop would never end; one of the buffer's
  // size or more would leave no room for a zero. An empty scan file needs no width.
  if (left > 0 && (h.LineWidth <= 0 || h.LineWidth >= kSegBufferSize)) Fail(kMsgLineWidth);
  if (left > kMaxScanListSize) Fail(kMsgScanSize);
  while (left > 0) {
    std::memset(buf, 0, kSegBufferSize);
    // Lines have a fixed width without separators: a width of 80 and a file of 200 bytes give
    // lines of 80, 80 and 40 bytes, each cut at its first zero and stripped of trailing blanks.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(h.LineWidth, left));
    if (ReadFull(*sf, buf, n) != n) Fail(kMsgStreamRead);
    std::string line = ZeroTerminated(buf, n);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // UTF-8 in revision 2, in the ANSI code page before it (as the archives' entry names).
    if (ArchiveRevision() != 2) line = Platform().AnsiToUtf8(line);
    // Every scan list is read before anything is expanded: a set that names a file outside its
    // folder writes nothing. An empty line names nothing.
    if (!line.empty()) CheckEntryName(line);
    Arc.Files.Add(std::move(line));
    left -= n;
  }
}

// Searches forward only, since segments cannot be rewound. Looking for 2 while the next header
// says 1, it skips that archive's data and reads on; a header of 3 means 2 can no longer come, and
// fails. On return the next byte read is the first of the archive.
TSegArcHeader TSegCompress::LocateArchive(const TSegArc& Arc) {
  for (;;) {
    uint8_t b[TSegArcHeader::kSize] = {};
    ReadSpanned(b, TSegArcHeader::kSize);
    TSegArcHeader h;
    h.Parse(b);
    if (!h.Valid()) Fail(kMsgArcIDHeader);
    if (Arc.Sequence < h.Sequence) Fail(kMsgArcSequence);
    if (h.ArcSize < 0) Fail(kMsgArcSize);
    if (Arc.Sequence == h.Sequence) return h;
    CopySpanned(nullptr, h.ArcSize, false);
  }
}

void TSegCompress::ExpandSegArc(TSegArc& Arc) {
  const TSegArcHeader h = LocateArchive(Arc);
  FTempArcName = MakeTempName(FSegTmpDir, FSegBaseName, ".$A$");
  TTempFile tempArc(FTempArcName);
  // An archive may span several segments, so it is put together in one file before ExpandArchive
  // opens it.
  CopyToTempArchive(h.ArcSize, true);
  MakeDirectories = true;
  SetTargetPath(Arc.TemplatePath);
  ExpandArchive(FTempArcName, &Arc.Files);
  if (OnSegAfterArchive) OnSegAfterArchive(h, Arc.Template);
  if (FAborted) Fail(kMsgAborted);
}

// May be called repeatedly: a run does so in ReadSegmentSet and again in EndRun. Zeroed counters
// keep a later check from taking the closed segment for an unfinished one.
void TSegCompress::CloseSegment() {
  FSegStream.reset();
  DropSpill();
  FSegRemaining = 0;
  FSegUnread = 0;
}

void TSegCompress::SuspendEvents() {
  FSaved = std::make_unique<TSavedEvents>();
  FSaved->OnCompress =
      std::exchange(OnCompress, [](TStream&, TStream&, std::string&, int32_t&, int32_t&) {});
  // No decoder for custom entries: a scan list of that method is refused, not read as empty.
  FSaved->OnExpand = std::exchange(OnExpand, TExpandEvent());
  FSaved->OnRecognize = std::exchange(OnRecognize, [](const std::string&, bool&) {});
  FSaved->OnCheckFile = std::exchange(OnCheckFile, [](std::string&, TCProcessMode) {});
  FSaved->OnShowProgress = std::exchange(OnShowProgress, [](int32_t&) {});
}

void TSegCompress::RestoreEvents() {
  if (!FSaved) return;
  OnCompress = std::move(FSaved->OnCompress);
  OnExpand = std::move(FSaved->OnExpand);
  OnRecognize = std::move(FSaved->OnRecognize);
  OnCheckFile = std::move(FSaved->OnCheckFile);
  OnShowProgress = std::move(FSaved->OnShowProgress);
  FSaved.reset();
}

// --- TSegCompEZ ---

void TSegCompEZ::SegExpand() {
  SetTargetPath("");
  ExpandSegments(FArcList);
  // Rebuilt only after the whole set was expanded; an exception leaves the previous list in place.
  FSegSource.Clear();
  for (int i = 0; i < FArcList.Count(); ++i) FSegSource.Add(FArcList[i].Template);
  // Each archive set the target to its own template's folder, so the last one is cleared here.
  SetTargetPath("");
}

}  // namespace zut
