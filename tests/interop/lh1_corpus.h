// A realistic corpus made at test time from what the machine has: C headers, ELF programs,
// gzip files, long runs, incompressible noise and the smallest cases.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zut::interop {

struct TCorpusItem {
  std::string Kind;
  std::vector<uint8_t> Data;
};

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Files under root (sorted, so the corpus is the same on every run) accepted by keep, appended
// until limit bytes.
template <typename Keep>
std::vector<uint8_t> Gather(const std::string& root, size_t limit, Keep keep) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> out;
  for (const auto& f : files) {
    if (out.size() >= limit) break;
    std::vector<uint8_t> d = ReadWholeFile(f);
    if (d.empty() || !keep(f, d)) continue;
    out.insert(out.end(), d.begin(), d.end());
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

inline std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  for (auto& x : b) {
    seed = seed * 1664525 + 1013904223;
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

// scale: bytes per large item.
inline std::vector<TCorpusItem> MakeCorpus(size_t scale) {
  std::vector<TCorpusItem> c;
  c.push_back({"text", Gather("/usr/include", scale,
                              [](const auto& p, const auto&) { return p.extension() == ".h"; })});
  c.push_back({"elf", Gather("/usr/bin", scale, [](const auto&, const auto& d) {
                 return d.size() > 4 && d[0] == 0x7F && d[1] == 'E' && d[2] == 'L' && d[3] == 'F';
               })});
  c.push_back({"gz", Gather("/usr/share/doc", scale / 2,
                            [](const auto& p, const auto&) { return p.extension() == ".gz"; })});
  std::vector<uint8_t> runs;
  for (int i = 0; runs.size() < scale / 2; ++i)
    runs.insert(runs.end(), 1000 + 37 * i, "ab\0 "[i % 4]);
  c.push_back({"runs", runs});
  c.push_back({"noise", Noise(scale / 2, 11)});
  c.push_back({"empty", {}});
  c.push_back({"one byte", {0x5A}});
  return c;
}

}  // namespace zut::interop
