// Whole files of the host as text, for the tests that drive the tools on real files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zut::testing_support {

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The whole file, its folder made first where it is missing.
inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace zut::testing_support
