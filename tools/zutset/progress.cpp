/*
 * Draws a progress line on stderr that overwrites itself by returning to the first column. Update
 * stores the newest figures and lets Draw run only when enough time has passed; Draw builds the
 * text with FormatProgress and remembers its width and time. Clear and Finish act only while Drawn
 * is set, the first blanking the line and the second completing it. The destructor calls Finish,
 * so a line still showing is ended when the object goes.
 */
#include "tools/zutset/progress.h"

#include <unistd.h>

#include <cstdio>

#include "common/text.h"

namespace zut::tool {

namespace {

// Nothing is drawn before this much time has passed, and the line is redrawn at most this often.
constexpr auto kQuietStart = std::chrono::milliseconds(700);
constexpr auto kRedraw = std::chrono::milliseconds(100);

// One decimal, in units of 1024 * 1024 bytes: 1572864 becomes "1.5".
std::string MiB(int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

}  // namespace

std::string FormatProgress(const std::string& what, int64_t files, int64_t totalFiles,
                           int64_t bytes, int64_t totalBytes, double seconds, int64_t packed) {
  std::string s = what + "  ";
  if (files > 0 || totalFiles > 0) {
    s += DecimalText(files);
    if (totalFiles > 0) s += "/" + DecimalText(totalFiles);
    // Singular only for one file with no larger total: "1/1 file", but "1/200 files".
    s += files == 1 && totalFiles <= 1 ? " file  " : " files  ";
  }
  s += MiB(bytes);
  s += totalBytes > 0 ? " of " + MiB(totalBytes) + " MiB" : " MiB";
  // Without elapsed time there is no rate, which also avoids a division by zero; 6 MiB in 2.5
  // seconds show as 2.4 MiB/s.
  if (seconds > 0)
    s += "  " + MiB(static_cast<int64_t>(static_cast<double>(bytes) / seconds)) + " MiB/s";
  if (packed > 0 && bytes > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "  ratio %.3f", static_cast<double>(packed) /
                                                           static_cast<double>(bytes));
    s += ratio;
  }
  return s;
}

TProgressLine::TProgressLine(bool on) : On(on), Start(TClock::now()) {}
TProgressLine::TProgressLine() : TProgressLine(::isatty(2) != 0) {}
TProgressLine::~TProgressLine() { Finish(); }

void TProgressLine::Update(const std::string& what, int64_t files, int64_t totalFiles,
                           int64_t bytes, int64_t totalBytes, int64_t packed) {
  if (!On) return;
  // Stored even when the time limits skip the drawing, so that Finish can show figures that never
  // reached the screen.
  Pending = {what, files, totalFiles, bytes, totalBytes, packed};
  const auto now = TClock::now();
  // The redraw limit counts only while a line is showing, so the first Update after Clear draws at
  // once.
  if (now - Start < kQuietStart || (Drawn && now - LastDraw < kRedraw)) return;
  Draw(what, files, totalFiles, bytes, totalBytes, packed);
}

void TProgressLine::Draw(const std::string& what, int64_t files, int64_t totalFiles, int64_t bytes,
                         int64_t totalBytes, int64_t packed) {
  const auto now = TClock::now();
  LastDraw = now;
  const double seconds = std::chrono::duration<double>(now - Start).count();
  std::string line = FormatProgress(what, files, totalFiles, bytes, totalBytes, seconds, packed);
  const size_t width = line.size();
  // A carriage return erases nothing: after 60 characters, a line of 55 needs 5 spaces. LastWidth
  // keeps the unpadded 55.
  if (width < LastWidth) line.append(LastWidth - width, ' ');  // wipe the longer line before
  LastWidth = width;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  Drawn = true;
}

void TProgressLine::Clear() {
  if (!Drawn) return;
  // Prints LastWidth spaces over the line, then returns to the first column for whatever comes
  // next.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(LastWidth), "");
  std::fflush(stderr);
  Drawn = false;
}

void TProgressLine::Finish() {
  // Makes a second call harmless, such as the destructor's after an explicit Finish, and prints
  // nothing for runs too short to draw.
  if (!Drawn) return;
  // The last state, so the line ends on the real totals.
  Draw(Pending.What, Pending.Files, Pending.TotalFiles, Pending.Bytes, Pending.TotalBytes,
       Pending.Packed);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  Drawn = false;
}

}  // namespace zut::tool
