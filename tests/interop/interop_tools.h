// Running the independent LHA tools from tests: a scratch folder, file helpers, a shell command,
// and a small corpus of this machine's own files (text, ELF binaries, compressed files).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace zut::interop {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

inline Bytes ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Runs a shell command; true when it exits with status 0.
inline bool RunCommand(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// A scratch folder removed with everything in it when the object goes.
class TScratchDir {
 public:
  TScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "zut-interop-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) Path = tmpl;
  }
  ~TScratchDir() {
    std::error_code ec;
    if (!Path.empty()) fs::remove_all(Path, ec);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  fs::path Path;
};

struct TCorpusFile {
  std::string Name;  // short, safe as a member name
  std::string Kind;  // text, binary, compressed, repetitive, edge
  Bytes Data;
};

// Regular files below dir whose name ends in suffix ("" for any), in sorted order, that start
// with magic (when given); up to totalBytes in all, each cut to at most maxEach bytes.
inline std::vector<Bytes> PickFiles(const fs::path& dir, const std::string& suffix,
                                    const std::string& magic, size_t totalBytes, size_t maxEach,
                                    bool recursive) {
  std::vector<fs::path> paths;
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& e) {
    std::error_code e2;
    if (!e.is_regular_file(e2) || e.is_symlink(e2)) return;
    std::string n = e.path().filename().string();
    if (n.size() >= suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      paths.push_back(e.path());
  };
  if (recursive) {
    for (fs::recursive_directory_iterator
             it(dir, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec))
      consider(*it);
  } else {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) consider(*it);
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> out;
  size_t total = 0;
  for (const fs::path& p : paths) {
    if (total >= totalBytes) break;
    Bytes b = ReadFile(p);
    bool magicOk = b.size() >= magic.size();
    for (size_t i = 0; magicOk && i < magic.size(); ++i)
      magicOk = b[i] == static_cast<uint8_t>(magic[i]);
    if (b.size() < 1024 || !magicOk) continue;
    if (b.size() > maxEach) b.resize(maxEach);
    total += b.size();
    out.push_back(std::move(b));
  }
  return out;
}

// Joins picked files into pieces of about pieceBytes each.
inline std::vector<Bytes> JoinInto(const std::vector<Bytes>& files, size_t pieceBytes) {
  std::vector<Bytes> out;
  Bytes cur;
  for (const Bytes& f : files) {
    cur.insert(cur.end(), f.begin(), f.end());
    if (cur.size() >= pieceBytes) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Long runs with a little variety: what setup payloads of padded data look like.
inline Bytes RepetitiveData(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  Bytes line;
  while (b.size() < n) {
    if (rng() % 8 == 0) {
      line.clear();
      size_t len = 20 + rng() % 200;
      for (size_t i = 0; i < len; ++i) line.push_back(static_cast<uint8_t>('a' + rng() % 26));
    }
    switch (rng() % 3) {
      case 0:
        b.insert(b.end(), 1 + rng() % 5000, static_cast<uint8_t>(rng()));
        break;
      default:
        for (int k = 0; k < 4; ++k) b.insert(b.end(), line.begin(), line.end());
    }
  }
  b.resize(n);
  return b;
}

}  // namespace zut::interop
