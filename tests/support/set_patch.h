// Changes bytes of a segment set on host files in place, and then, when install.cfg carries the
// set's records, records each changed segment's new size, CRC-32C and SHA-256 there: a set as a
// hostile writer would make it, which the records cannot tell from a good one. For the sets of the
// tests that the readers must refuse by what they hold.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/sha256.h"
#include "common/text.h"
#include "support/text_files.h"

namespace zut::testing_support {

// The segment files of the set in folder: zutsetup.001, .002 ... as long as they exist.
inline std::vector<std::filesystem::path> SetSegments(const std::filesystem::path& set) {
  std::vector<std::filesystem::path> s;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zutsetup.%03d", n);
    if (!std::filesystem::exists(set / name)) break;
    s.push_back(set / name);
  }
  return s;
}

// Sets the line of segment in a section of install.cfg (when the section names it) to value.
inline void SetRecordLine(std::string& text, const char* section, const std::string& segment,
                          const std::string& value) {
  const size_t at_section = text.find(std::string("[") + section + "]");
  if (at_section == std::string::npos) return;
  const std::string key = segment + "=";
  const size_t at = text.find(key, at_section);
  if (at == std::string::npos) return;
  const size_t end = text.find_first_of("\r\n", at);
  text.replace(at, (end == std::string::npos ? text.size() : end) - at, key + value);
}

// Makes the set's records (size and CRC-32C, SHA-256) match segment as it is now; nothing for a
// set without them.
inline void RecordSegment(const std::filesystem::path& set, const std::filesystem::path& segment) {
  const std::filesystem::path cfg = set / "install.cfg";
  if (!std::filesystem::exists(cfg)) return;
  std::string text = ReadText(cfg);
  const std::string bytes = ReadText(segment);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::string name = segment.filename().string();
  SetRecordLine(text, "Segment Check", name,
                DecimalText(static_cast<int64_t>(bytes.size())) + "," +
                    HexText(Crc32cUpdate(0, data, bytes.size())));
  SetRecordLine(text, "Segment Digest", name, Sha256Text(Sha256(data, bytes.size())));
  WriteText(cfg, text);
}

// Replaces every occurrence of from by to (of the same length) in the set's segments, where
// accept(segment bytes, offset) allows it; returns how many were replaced. The record follows.
template <typename Accept>
int PatchSetNames(const std::filesystem::path& set, const std::string& from, const std::string& to,
                  Accept accept) {
  if (from.size() != to.size() || from.empty()) return 0;
  int count = 0;
  for (const auto& segment : SetSegments(set)) {
    std::string bytes = ReadText(segment);
    int here = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
      if (accept(bytes, at)) {
        bytes.replace(at, to.size(), to);
        ++here;
      }
    if (!here) continue;
    WriteText(segment, bytes);
    RecordSegment(set, segment);
    count += here;
  }
  return count;
}

inline int PatchSetNames(const std::filesystem::path& set, const std::string& from,
                         const std::string& to) {
  return PatchSetNames(set, from, to, [](const std::string&, size_t) { return true; });
}

}  // namespace zut::testing_support
