// The progress line of a long build or extraction: files done, bytes and rate, redrawn in place
// on stderr. It shows only on a terminal, and only once the work has taken more than a moment,
// so quick runs and redirected output stay quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zut::tool {

// "compressing  12/200 files  3.1 of 16.0 MiB  2.4 MiB/s  ratio 0.412" (totals left out when
// unknown, 0; the ratio, packed / bytes, when packed is known).
std::string FormatProgress(const std::string& what, int64_t files, int64_t totalFiles,
                           int64_t bytes, int64_t totalBytes, double seconds, int64_t packed = 0);

class TProgressLine {
 public:
  // on: whether to draw at all (normally: stderr is a terminal).
  explicit TProgressLine(bool on);
  TProgressLine();  // on when stderr is a terminal
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Update(const std::string& what, int64_t files, int64_t totalFiles, int64_t bytes,
              int64_t totalBytes, int64_t packed = 0);
  // Ends the line (when one was drawn).
  void Finish();
  // Wipes the line so that other output can be printed; the next Update draws it again.
  void Clear();

 private:
  using TClock = std::chrono::steady_clock;
  void Draw(const std::string& what, int64_t files, int64_t totalFiles, int64_t bytes,
            int64_t totalBytes, int64_t packed);
  struct TState {
    std::string What;
    int64_t Files = 0, TotalFiles = 0, Bytes = 0, TotalBytes = 0, Packed = 0;
  } Pending;
  bool On;
  bool Drawn = false;
  TClock::time_point Start, LastDraw;
  size_t LastWidth = 0;
};

}  // namespace zut::tool
