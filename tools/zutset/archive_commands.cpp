// list, test and extract for single archive files.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/text.h"
#include "common/utf8.h"
#include "compress/compress.h"
#include "compress/method_table.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"

namespace zut::tool {

// Options must come before the paths: the loop stops at the first argument without a leading "--",
// and everything from there on is a path, even a later "--json". For example, "--key 5 a b" gives
// Key 5 and the paths a and b. On failure error is set and out may already hold earlier options.
bool ParseToolOptions(const TArgs& args, TToolOptions& out, std::string& error) {
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    // A bare "--" ends the options and is itself dropped, so a path that begins with two dashes
    // can follow it.
    if (args[i] == "--") {
      ++i;
      break;
    }
    if (args[i] == "--json") {
      out.Json = true;
      continue;
    }
    if (args[i] != "--key") {
      error = "unknown option " + args[i];
      return false;
    }
    // Steps on to the value here; the loop's own ++i then steps past it. The value is not looked
    // at as an option, so "--key --json" fails as a bad number.
    if (++i == args.size()) {
      error = "--key needs a number";
      return false;
    }
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal. The 64-bit result holds the
    // signed and the unsigned 32-bit range alike, and strtoll clamps larger input to values the
    // range check below rejects.
    long long v = std::strtoll(args[i].c_str(), &end, 0);
    // The empty text needs its own test: strtoll reads it as 0 and leaves end at the terminator,
    // which would pass for a complete number.
    if (args[i].empty() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) {
      error = "--key needs a 32-bit number, not \"" + args[i] + "\"";
      return false;
    }
    // Both spellings of the same 32 bits give the same key: -1 and 4294967295 (0xFFFFFFFF) both
    // end up as -1.
    out.Key = static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  out.Paths.assign(args.begin() + static_cast<long>(i), args.end());
  return true;
}

namespace {

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "zutset %s: %s\n", command, message.c_str());
  return kExitUsage;
}

// Takes exactly the given number of paths. When it returns false the message is already printed
// and rc holds the exit code to return; on success rc is left alone.
bool ParseOrFail(const char* command, const TArgs& args, size_t paths, TToolOptions& o, int& rc) {
  std::string error;
  if (!ParseToolOptions(args, o, error)) {
    rc = Fail(command, error);
    return false;
  }
  if (o.Paths.size() != paths) {
    rc = Fail(command, paths == 1 ? "expects one archive" : "expects an archive and a folder");
    return false;
  }
  // The option parser is shared, so extract, the caller with two paths, has to turn --json down
  // here.
  if (o.Json && paths != 1) {
    rc = Fail(command, "--json is for list and test");
    return false;
  }
  return true;
}

// A file that starts as an archive does; anything else is neither an archive nor a set.
bool IsArchiveFile(const char* command, const std::string& path, int& rc) {
  auto f = Platform().OpenFile(TPosixPlatform::FromHost(path), TFileAccess::faRead,
                               TFileShare::fsDenyWrite, TFileDisposition::fdOpenExisting);
  if (!f) {
    const std::string reason = TPosixPlatform::TakeLastError();
    std::fprintf(stderr, "zutset %s: cannot open %s%s\n", command, path.c_str(),
                 reason.empty() ? "" : (": " + reason).c_str());
    rc = kExitDamaged;
    return false;
  }
  uint8_t signature[sizeof kArchiveSignature] = {};
  // A file shorter than the signature gives a short read and is refused before the bytes are
  // compared.
  if (f->Read(signature, sizeof signature) != static_cast<int32_t>(sizeof signature) ||
      std::memcmp(signature, kArchiveSignature, sizeof signature) != 0) {
    std::fprintf(stderr,
                 "zutset %s: %s is neither an archive (no \"KOVA\" signature) nor a segment set "
                 "(no segment file with an \"SSeg\" id)\n",
                 command, path.c_str());
    rc = kExitDamaged;
    return false;
  }
  return true;
}

// Unpacks a DOS date and time: date in the high 16 bits with years from 1980, time in the low 16
// with seconds halved. 0x582163C5 gives "2024-01-01 12:30:10". Fields are not validated, so 0
// prints as "1980-00-00 00:00:00".
std::string DosDate(int32_t d) {
  // Years from 2044 on set the top bit; shifting the signed value would drag the sign into the
  // year.
  auto u = static_cast<uint32_t>(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (u >> 25), (u >> 21) & 15,
                (u >> 16) & 31, (u >> 11) & 31, (u >> 5) & 63, (u & 31) * 2);
  return buf;
}

// Each letter has a fixed place, so the column lines up: read-only plus archive gives "R--A".
// Other attribute bits are not shown.
std::string AttributeLetters(int16_t a) {
  std::string s = "----";
  if (a & faReadOnly) s[0] = 'R';
  if (a & faHidden) s[1] = 'H';
  if (a & faSysFile) s[2] = 'S';
  if (a & faArchive) s[3] = 'A';
  return s;
}

}  // namespace

// The column widths here must stay the same as those in EntryColumns, or headings and values drift
// apart.
std::string EntryColumnsHeader() {
  char line[96];
  std::snprintf(line, sizeof line, "%10s %10s %-6s %-19s %-4s %-4s %s", "Size", "Packed", "Method",
                "Date", "Attr", "Lock", "Name");
  return line;
}

std::string EntryColumns(const TCompressedFileInfo& info, const std::string& name) {
  char line[96];
  std::snprintf(line, sizeof line, "%10" PRId32 " %10" PRId32 " %-6s %-19s %-4s %-4s ",
                info.ExpandedSize, info.CompressedSize, MethodName(info.Method).c_str(),
                DosDate(info.FileDate).c_str(), AttributeLetters(info.Attributes).c_str(),
                info.Locked ? "yes" : "no");
  // The name is appended outside the fixed buffer, so a long one is not cut off at its 96 bytes.
  return line + PrintableText(name);
}

std::string JsonText(const std::string& text) {
  std::string j = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      j += '\\';
      j += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      j += buf;
    } else if (c < 0x80) {
      j += static_cast<char>(c);
    } else if (const size_t n = Utf8SequenceLength(text, i)) {
      j.append(text, i, n);
      // The loop's ++i accounts for the last byte of the sequence: for three bytes, i moves by 2
      // here and 1 there.
      i += n - 1;
    } else {
      AppendUtf8(j, c);
    }
  }
  return j + "\"";
}

std::string EntryJson(const TCompressedFileInfo& info, const std::string& name,
                      const std::string& extra) {
  // extra goes in just before the closing brace, so it must be empty or start with a comma.
  return "{\"name\":" + JsonText(name) + ",\"size\":" + DecimalText(info.ExpandedSize) +
         ",\"packed\":" + DecimalText(info.CompressedSize) +
         ",\"method\":" + JsonText(MethodName(info.Method)) +
         ",\"date\":" + JsonText(DosDate(info.FileDate)) +
         ",\"attributes\":" + JsonText(AttributeLetters(info.Attributes)) +
         ",\"locked\":" + (info.Locked ? "true" : "false") + extra + "}";
}

std::string WithReason(const std::exception& e) {
  // Only file errors have a system reason to add; for other exceptions the last error could belong
  // to some unrelated earlier call.
  const bool io = dynamic_cast<const EFOpenError*>(&e) || dynamic_cast<const EFCreateError*>(&e) ||
                  dynamic_cast<const EReadError*>(&e) || dynamic_cast<const EWriteError*>(&e) ||
                  dynamic_cast<const EInOutError*>(&e);
  const std::string reason = io ? TPosixPlatform::TakeLastError() : std::string();
  // A message may quote what a damaged archive holds (a name, a method code): never raw.
  return PrintableText(std::string(e.what()) + (reason.empty() ? "" : ": " + reason));
}

std::string MethodName(TCompressionMethod m) {
  const TMethodInfo* row = FindMethod(m);
  // A method code without a table row still gets a readable name, such as "#200" for code 200.
  return row ? row->Name : "#" + DecimalText(static_cast<int>(m));
}

std::string SelectableMethodNames() {
  std::string names;
  // Walks the table backwards, so the last selectable row is named first.
  for (int i = MethodCount() - 1; i >= 0; --i)
    if (MethodTable()[i].Selectable)
      names += std::string(names.empty() ? "" : ", ") + MethodTable()[i].Name;
  return names;
}

bool HasControlChars(const std::string& text) {
  // The bytes must be unsigned: where char is signed, every byte of a UTF-8 sequence would be
  // negative and count as below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A stored name as a relative path that cannot leave the target folder: no drive, no root, no
// "." or ".." parts, no empty parts. Empty when nothing is left or a control character is in it.
std::string SafeRelativePath(const std::string& stored) {
  if (HasControlChars(stored)) return "";
  std::string rest = stored;
  // Drops a drive prefix: "C:\dir\a.txt" goes on as "\dir\a.txt", and the leading backslash then
  // yields an empty part that flush discards.
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  std::string out, part;
  // Parts of "." and ".." are left out, not resolved: "a\..\b" becomes "a\b", not "b".
  auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "\\") + part;
    part.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/')
      flush();
    else
      part += c;
  }
  // The last part has no separator after it, so it must be flushed here or the file name would be
  // lost.
  flush();
  return out;
}

int RunList(const TArgs& args) {
  TToolOptions o;
  int rc = 0;
  if (!ParseOrFail("list", args, 1, o, rc)) return rc;
  // Segment sets branch off before the signature check, which accepts only single archive files.
  if (IsSegmentSetPath(o.Paths[0])) return RunSetList(o);
  const std::string& path = o.Paths[0];
  if (!IsArchiveFile("list", path, rc)) return rc;
  TCompress engine;
  engine.Key = o.Key;
  TStringList entries;
  try {
    engine.ListArchive(path, entries);
  } catch (const std::exception& e) {
    const std::string message = WithReason(e);
    std::fprintf(stderr, "zutset list: %s: %s\n", path.c_str(), message.c_str());
    if (o.Json)
      std::printf("{\"kind\":\"archive\",\"path\":%s,\"ok\":false,\"error\":%s}\n",
                  JsonText(path).c_str(), JsonText(message).c_str());
    return kExitDamaged;
  }
  // Sizes are 32-bit per entry but the sums need 64: three entries of 1,000,000,000 bytes already
  // pass 2,147,483,647.
  int64_t size = 0, packed = 0;
  std::string json, error;
  if (!o.Json) std::printf("%s\n", EntryColumnsHeader().c_str());
  for (int i = 0; i < entries.Count(); ++i) {
    const auto* info = static_cast<const TCompressedFileInfo*>(entries.Objects(i));
    if (o.Json)
      json += (i ? "," : "") + EntryJson(*info, entries[i]);
    else
      std::printf("%s\n", EntryColumns(*info, entries[i]).c_str());
    size += info->ExpandedSize;
    packed += info->CompressedSize;
    // What the installer would refuse the archive for is damage, listed or not.
    try {
      // Caught entry by entry, so one refused entry does not cut the listing short. Each refusal
      // goes to stderr; the first one is kept for the JSON and makes the exit code kExitDamaged.
      engine.CheckEntry(static_cast<uint8_t>(info->Method), entries[i]);
    } catch (const Exception& x) {
      std::fprintf(stderr, "zutset list: %s: %s\n", path.c_str(), x.what());
      if (error.empty()) error = x.what();
    }
  }
  if (o.Json)
    std::printf("{\"kind\":\"archive\",\"path\":%s,\"ok\":%s,\"entries\":[%s],\"size\":%" PRId64
                ",\"packed\":%" PRId64 "%s}\n",
                JsonText(path).c_str(), error.empty() ? "true" : "false", json.c_str(), size,
                packed, error.empty() ? "" : (",\"error\":" + JsonText(error)).c_str());
  else
    std::printf("%10" PRId64 " %10" PRId64 " %d entries\n", size, packed, entries.Count());
  return error.empty() ? kExitOk : kExitDamaged;
}

// Failures come in two kinds: a bad entry is counted and the walk goes on, while an exception
// outside an entry's decoding ends the walk and is kept in error. Either one gives kExitDamaged.
int RunTest(const TArgs& args) {
  TToolOptions o;
  int rc = 0;
  if (!ParseOrFail("test", args, 1, o, rc)) return rc;
  if (IsSegmentSetPath(o.Paths[0])) return RunSetTest(o);
  const std::string& path = o.Paths[0];
  if (!IsArchiveFile("test", path, rc)) return rc;
  TCompress engine;
  engine.Key = o.Key;
  auto s = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  if (!s) {
    std::fprintf(stderr, "zutset test: %s: %s\n", path.c_str(),
                 FormatMessage1("Cannot open file %s", path).c_str());
    return kExitDamaged;
  }
  int failed = 0, tested = 0;
  std::string current, json, error;
  try {
    TArchiveHeader header;
    const std::string id = engine.ReadArchiveHeader(*s, header);
    // An archive the installer refuses whole (a name that reaches outside, a method without a
    // decoder) is refused here before any entry is tested.
    engine.CheckEntries(*s);
    // The same walk as the expansion: entries up to TotalSize, each decoded and its checksum
    // and key tested, into nothing.
    int64_t total = 0;
    TEntryHeader e;
    while (engine.ReadEntryHeader(*s, e, current) && total < header.TotalSize) {
      // Where the packed data starts; both the end check and the recovery after a failure are
      // computed from it.
      const int64_t data = s->Position();
      TNullStream sink;
      // The old value of tested decides on the comma, so the first entry gets none; failed entries
      // count as tested too.
      json += tested++ ? "," : "";
      try {
        engine.ExpandEntry(sink, *s, e.CompressedSize, e.ExpandedSize, e.Checksum,
                           static_cast<TCompressionMethod>(e.Method), id, e.LockFlag);
        // Decoding can succeed yet stop at the wrong byte, and the next header would then be read
        // from there. With data at 500 and a packed size of 40, the position must be 540.
        if (s->Position() != data + e.CompressedSize)
          throw Exception("the data does not end where the entry header says");
        if (o.Json)
          json += "{\"name\":" + JsonText(current) + ",\"ok\":true}";
        else
          std::printf("ok      %s\n", PrintableText(current).c_str());
      } catch (const Exception& x) {
        ++failed;
        std::fprintf(stderr, "zutset test: %s: %s: %s\n", path.c_str(),
                     PrintableText(current).c_str(), x.what());
        json += "{\"name\":" + JsonText(current) + ",\"ok\":false,\"error\":" + JsonText(x.what()) +
                "}";
        // Moves to where the next header should be, whatever the failed decoder had read, so the
        // remaining entries can still be tested.
        s->Seek(data + e.CompressedSize, TSeekOrigin::soBeginning);
      }
      // Failed entries add their size as well, since the loop measures its progress through the
      // archive against TotalSize.
      total += e.ExpandedSize;
    }
  } catch (const std::exception& x) {
    std::fprintf(stderr, "zutset test: %s: %s\n", path.c_str(), x.what());
    error = x.what();
  }
  if (o.Json)
    std::printf(
        "{\"kind\":\"archive\",\"path\":%s,\"ok\":%s,\"tested\":%d,\"failed\":%d,"
        "\"entries\":[%s]%s}\n",
        JsonText(path).c_str(), failed || !error.empty() ? "false" : "true", tested, failed,
        json.c_str(), error.empty() ? "" : (",\"error\":" + JsonText(error)).c_str());
  else if (error.empty())
    std::printf("%d entries tested, %d failed\n", tested, failed);
  return failed || !error.empty() ? kExitDamaged : kExitOk;
}

// Reads the archive twice: a listing first, for the number of files and the total size, then the
// expansion, which calls checkFile to report progress and place the files.
int RunExtract(const TArgs& args) {
  TToolOptions o;
  int rc = 0;
  if (!ParseOrFail("extract", args, 2, o, rc)) return rc;
  if (IsSegmentSetPath(o.Paths[0])) return RunSetExtract(o);
  const std::string& path = o.Paths[0];
  if (!IsArchiveFile("extract", path, rc)) return rc;
  // The trailing backslash goes because one is added wherever dir is joined to a name.
  const std::string dir =
      ExcludeTrailingBackslash(Platform().ExpandFileName(TPosixPlatform::FromHost(o.Paths[1])));
  TCompress engine;
  engine.Key = o.Key;
  engine.MakeDirectories = true;
  engine.ExceptionOnFileError = true;
  // With no target path the check event sees each stored name as it stands and places it.
  std::string current;
  TStringList written;
  TProgressLine progress;
  int64_t files = 0, bytes = 0, totalBytes = 0;
  const auto checkFile = [&](std::string& file) {
    // Kept before file is overwritten with the target path, so that an error message can name the
    // entry; it is still empty when the failure comes before the first file.
    current = file;
    // Until the ++files below, files is the zero-based index of this entry in the listing; the
    // lookup must therefore come first.
    if (files < written.Count()) {
      if (const auto* info =
              static_cast<const TCompressedFileInfo*>(written.Objects(static_cast<int>(files))))
        bytes += info->ExpandedSize;
    }
    // The current file's size is already included: with entries of 100 and 300 bytes, the first
    // call reports file 1 of 2 and 100 of 400 bytes.
    progress.Update("extracting", ++files, written.Count(), bytes, totalBytes);
    // The engine has refused the archive unless every name is a safe relative path.
    file = dir + "\\" + file;
  };
  engine.OnCheckFile = [&checkFile](std::string& file, TCProcessMode) { checkFile(file); };
  try {
    TCompress::MakeDirectoryPath(dir + "\\");
    engine.ListArchive(path, written);
    // The total must be complete before ExpandArchive starts, as checkFile passes it to the
    // progress line.
    for (int i = 0; i < written.Count(); ++i)
      if (const auto* info = static_cast<const TCompressedFileInfo*>(written.Objects(i)))
        totalBytes += info->ExpandedSize;
    engine.ExpandArchive(path, &written);
  } catch (const std::exception& e) {
    if (current.empty())
      std::fprintf(stderr, "zutset extract: %s: %s\n", path.c_str(), WithReason(e).c_str());
    else
      std::fprintf(stderr, "zutset extract: %s: %s: %s\n", path.c_str(),
                   PrintableText(current).c_str(), WithReason(e).c_str());
    return kExitDamaged;
  }
  progress.Finish();
  // Reached only when the expansion raised no error, so a failed run prints no list of names.
  for (int i = 0; i < written.Count(); ++i)
    std::printf("%s\n", TPosixPlatform::ToHost(written[i]).c_str());
  return kExitOk;
}

}  // namespace zut::tool
