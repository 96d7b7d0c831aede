// The installation run under Wine against a plain copy of the same files: a payload of N files
// (default 200, 16 MiB in all, sizes varied) in a working folder, copied by a small CopyFileA
// loop, then installed by RunInstallation on the Win32 platform into a fresh install folder.
// Each round makes the working folder anew (untimed: the run consumes it), and times the same run
// without files (the run's own cost: folders, installer copies, log, registration). Prints
// figures only.
//   bench_install_run.exe [files] [MiB] [rounds]
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "routines/file_routines.h"
#include "common/text.h"
#include "wizard/install_run.h"
#include "support/null_install_view.h"
#include "support/win32_tree.h"

namespace {

using namespace zut;
using TClock = std::chrono::steady_clock;

using testing_support::RemoveTree;

void WriteFile(const std::string& path, size_t size, unsigned seed) {
  std::vector<char> data(size);
  for (size_t i = 0; i < size; ++i, seed = seed * 1103515245u + 12345u)
    data[i] = static_cast<char>((i % 64 < 40) ? 'a' + (seed >> 16) % 26 : seed >> 24);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (size) ::WriteFile(h, data.data(), static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
}

std::vector<size_t> Sizes(int files, size_t total) {
  // Sizes spread over about two orders of magnitude, scaled to the total.
  std::vector<double> w(files);
  double sum = 0;
  for (int i = 0; i < files; ++i) sum += w[i] = 1.0 + (i * 37 % 100);
  std::vector<size_t> sizes(files);
  for (int i = 0; i < files; ++i) sizes[i] = static_cast<size_t>(total * (w[i] / sum));
  return sizes;
}

double Seconds(TClock::time_point a, TClock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  TWin32Platform platform;
  TPlatformScope scope(platform);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string base = ExcludeTrailingBackslash(temp) + "\\zut-install-bench";
  const std::string work = base + "\\work";
  const auto sizes = Sizes(files, static_cast<size_t>(mib) << 20);

  std::vector<double> plain, alone, run, fixed;
  for (int r = 0; r < rounds; ++r) {
    RemoveTree(base);
    CreateDirectoryA(base.c_str(), nullptr);
    CreateDirectoryA(work.c_str(), nullptr);
    TSetupSettings s;
    s.WorkingFolder = work;
    s.SystemDrive = "C:\\";
    s.DirectoryList = {"<INSTALLDIR>~"};
    for (int i = 0; i < files; ++i) {
      const std::string name = "file" + std::to_string(i) + ".dat";
      WriteFile(work + "\\" + name, sizes[i], static_cast<unsigned>(i + 1));
      s.FileList.push_back(name + "~<INSTALLDIR>~");
    }
    WriteFile(work + "\\install.exe", 200000, 7);
    WriteFile(work + "\\install.cfg", 2000, 8);

    // A plain copy of the same files (and the two installer files the run copies too).
    const std::string copy = base + "\\copy";
    CreateDirectoryA(copy.c_str(), nullptr);
    auto t0 = TClock::now();
    for (int i = 0; i < files; ++i) {
      const std::string name = "\\file" + std::to_string(i) + ".dat";
      CopyFileA((work + name).c_str(), (copy + name).c_str(), FALSE);
    }
    CopyFileA((work + "\\install.exe").c_str(), (copy + "\\install.exe").c_str(), FALSE);
    CopyFileA((work + "\\install.cfg").c_str(), (copy + "\\install.cfg").c_str(), FALSE);
    auto t1 = TClock::now();
    // The file routine alone, through the platform's streams.
    const std::string routine = base + "\\routine";
    CreateDirectoryA(routine.c_str(), nullptr);
    auto r0 = TClock::now();
    for (int i = 0; i < files; ++i)
      CopyFileInto(work + "\\file" + std::to_string(i) + ".dat", routine);
    auto r1 = TClock::now();

    TInstallInput in;
    in.HeaderText = "ZUT Install Bench";
    in.Destination = base + "\\installed";
    TNullInstallView view;
    TShortcuts links;
    auto t2 = TClock::now();
    RunInstallation(s, in, view, links);
    auto t3 = TClock::now();
    // The same run without files: what the run costs besides its copies (folders, the
    // installer's two copies, the uninstall log, the registration, message pumping).
    TSetupSettings empty = s;
    empty.FileList = {};
    TInstallInput in2 = in;
    in2.Destination = base + "\\installed-empty";
    auto e0 = TClock::now();
    RunInstallation(empty, in2, view, links);
    auto e1 = TClock::now();
    fixed.push_back(Seconds(e0, e1));
    plain.push_back(Seconds(t0, t1));
    alone.push_back(Seconds(r0, r1));
    run.push_back(Seconds(t2, t3));
  }
  {
    const std::string d = base + "\\routine";
    auto d0 = TClock::now();
    for (int i = 0; i < files; ++i)
      DeleteFileA((d + "\\file" + std::to_string(i) + ".dat").c_str());
    auto d1 = TClock::now();
    std::printf("%d deletes (as the run's) %7.3f s\n", files, Seconds(d0, d1));
  }
  RemoveTree(base);
  std::sort(plain.begin(), plain.end());
  std::sort(run.begin(), run.end());
  std::sort(alone.begin(), alone.end());
  std::sort(fixed.begin(), fixed.end());
  const double p = plain[plain.size() / 2], q = run[run.size() / 2], a = alone[alone.size() / 2];
  std::printf("payload: %d files, %d MiB; median of %d rounds\n", files, mib, rounds);
  std::printf("plain copy (CopyFileA)   %8.3f s  %7.1f MiB/s\n", p, mib / p);
  std::printf("CopyFileInto loop        %8.3f s  %7.1f MiB/s\n", a, mib / a);
  std::printf("installation run         %8.3f s  %7.1f MiB/s\n", q, mib / q);
  std::printf("  of which without files %8.3f s\n", fixed[fixed.size() / 2]);
  std::printf("run / plain copy         %8.2f x\n", q / p);
  return 0;
}
