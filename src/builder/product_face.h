// The product's face on its setup program: the name, version and maker that Explorer shows in
// the program's properties, and the product's icon. The builder writes them into the copy of
// install.exe that the set carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "segment/segment_format.h"

namespace zut {

struct TProductFace {
  std::string Header;      // ProductName, and FileDescription as "<Header> Setup"
  std::string Version;     // ProductVersion; the numeric versions too when it is dotted numbers
  std::string Publisher;   // CompanyName; empty keeps the program's own
  std::vector<uint8_t> Icon;  // an .ico file; empty keeps the program's own icon
};

// The face that install.cfg's text asks for ([Setup - Main] Header, Version, Publisher); the
// icon is not read here (IconPath says where "Setup Icon" points, empty when it is not set).
TProductFace ProductFaceOf(const std::string& configText, std::string& iconPath);

// Puts one of the set's records (segment/segment_format.h: install.cfg's digest, the embedded
// set's place) into the program as a named RT_RCDATA resource, replacing one of that name. A
// record of zeros keeps the place while what it describes is still being written: the layout
// stays the same when it is replaced by the real one of the same size.
void StampSetRecord(std::vector<uint8_t>& program, const char16_t* name,
                    const std::vector<uint8_t>& record);
void StampConfigDigest(std::vector<uint8_t>& program, const TSha256Digest& digest);

// Writes the face into the program's resources, keeping every other resource (its manifest
// above all). EPeImageError when the program cannot carry it or the icon is no icon file.
void StampProductFace(std::vector<uint8_t>& program, const TProductFace& face);

}  // namespace zut
