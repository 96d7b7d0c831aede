// The resources of a Windows program (icons, version information, manifest), read from and
// written into its PE image: the builder gives the setup program the product's face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/exceptions.h"

namespace zut {

// A program whose headers or resources cannot be read or rewritten.
ZUT_DECLARE_EXCEPTION(EPeImageError);

constexpr uint16_t kResourceIcon = 3, kResourceVersion = 16, kResourceGroupIcon = 14,
                   kResourceManifest = 24;

// A resource type or name: a number, or a text (UTF-16, as the image holds it) when Text is set.
struct TResourceName {
  uint16_t Id = 0;
  std::u16string Text;
  bool operator==(const TResourceName&) const = default;
};

struct TResource {
  TResourceName Type, Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;
};

// Every resource of the image, in the order of its resource tree.
std::vector<TResource> ReadResources(const std::vector<uint8_t>& image);
// Replaces the image's resources by these: the resource section is written anew and the sections
// behind it (the relocations) move up; the image's size and checksum are updated. A signed image
// (its signature would no longer match) and one whose resource section is followed by a section
// that code refers to are refused.
void WriteResources(std::vector<uint8_t>& image, const std::vector<TResource>& resources);
// The checksum of the optional header as Windows computes it (the field itself counts as zero).
uint32_t PeChecksum(const std::vector<uint8_t>& image);

// Version information: the numbers of the fixed part and the texts of one string table.
struct TVersionInfo {
  uint16_t FileVersion[4] = {0, 0, 0, 0};
  uint16_t ProductVersion[4] = {0, 0, 0, 0};
  uint16_t Language = 0x0409;  // the string table's language and code page (UTF-16)
  uint16_t CodePage = 1200;
  std::vector<std::pair<std::string, std::string>> Strings;  // key, value (UTF-8), in order

  std::string Get(const std::string& key) const;
  void Set(const std::string& key, const std::string& value);
};
std::vector<uint8_t> BuildVersionInfo(const TVersionInfo& info);
TVersionInfo ParseVersionInfo(const std::vector<uint8_t>& data);
// "2.1.0.7" -> {2, 1, 0, 7}; false unless one to four dotted numbers below 65536.
bool ParseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]);

// Makes an .ico file the program's icon: the first icon group (the one Explorer shows) is
// replaced by the file's images, every size kept; without a group one is added. A file that is
// no icon file raises EPeImageError.
void ReplaceProgramIcon(std::vector<TResource>& resources, const std::vector<uint8_t>& icoFile);

}  // namespace zut
