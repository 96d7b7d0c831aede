// The preparation without a window: the dialog's own logic expands a set on the real Windows API
// (under Wine here), with no view and no message loop to feed. scripts/bench-prepare runs it
// beside install.exe expanding the same set with its dialog on the screen.
//   bench_prepare.exe <set folder> <rounds>
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>
#undef DeleteFile

#include <cstdio>
#include <cstdlib>
#include <string>

#include "prepare/unzip.h"
#include "routines/private_folder.h"

namespace {

// Runs the dialog's timer until it closes, as its window's loop would.
class TTimerLoop : public zut::TFormWindow {
 public:
  explicit TTimerLoop(zut::TUnzip& u) : U(u) {}
  void ShowModal() override {
    Ended = false;
    U.FormShow();
    while (!Ended && U.Timer1.Enabled) U.Timer1Timer();
  }
  void EndModal() override { Ended = true; }

 private:
  zut::TUnzip& U;
  bool Ended = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_prepare <set folder> <rounds>\n");
    return 64;
  }
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  zut::TSetupSettings settings;
  settings.SourceFolder = std::string(argv[1]) + "\\";
  // A fresh private folder, as install.exe makes one.
  settings.WorkingFolder = zut::CreatePrivateFolder("zutsetup-");
  if (settings.WorkingFolder.empty()) {
    std::fprintf(stderr, "bench_prepare: no private working folder\n");
    return 1;
  }
  zut::TEndChoices choices;
  double best = 1e30;
  long long bytes = 0;
  for (int round = 0; round < std::atoi(argv[2]); ++round) {
    zut::TUnzip unzip;
    TTimerLoop loop(unzip);
    unzip.Window = &loop;
    unzip.Links.Settings = &settings;
    unzip.Links.reboot = &choices.reboot;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    unzip.ShowModal();
    QueryPerformanceCounter(&end);
    if (unzip.PrepareFailed) {
      std::fprintf(stderr, "bench_prepare: %s\n", unzip.FailureMessage().c_str());
      return 1;
    }
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    if (seconds < best) best = seconds;
    bytes = 0;
    for (const zut::TFindData& f : platform.FindFiles(settings.WorkingFolder + "\\*.*"))
      if (!(f.Attributes & zut::faDirectory)) bytes += f.Size;
    for (const zut::TFindData& f : platform.FindFiles(settings.WorkingFolder + "\\*.*"))
      platform.DeleteFile(settings.WorkingFolder + "\\" + f.Name);
  }
  std::printf("windowless: %lld bytes expanded in %.3f s (best), %.1f MB/s\n", bytes, best,
              bytes / best / 1e6);
  zut::RemoveFolderTree(settings.WorkingFolder);
  return 0;
}
