/*
 * Builds small PE programs and icon files in memory, rewrites their resources, and reads the
 * result back to compare it with what went in. MakeProgram, MakeIcon and SampleVersion supply the
 * inputs, and the tests then patch or inspect bytes at fixed offsets, so the fixtures and those
 * offsets must change together: signature at 0x40, COFF header at 0x44, optional header at 0x58,
 * section table at 0x138. WriteResources and StampProductFace change the image in place, so a test
 * that calls one twice works on the earlier result. The closing test reads an installed program
 * instead of a built one.
 */
#include "builder/pe_resources.h"
#include "builder/product_face.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/bytes.h"

namespace zut {
namespace {

using Bytes = std::vector<uint8_t>;

// A small 32-bit program as a linker lays it out: code, resources, then the relocations.
// resourceSize 0 leaves the resources out; trailer adds bytes behind the last section.
Bytes MakeProgram(bool withRelocations = true, size_t trailer = 0) {
  const int sections = withRelocations ? 3 : 2;
  // One 0x200 block for the headers and one for each section: three sections give 0x800 bytes. The
  // section table ends at 0x138 + 3 * 40 = 0x1B0, so it still fits in the first block.
  Bytes b(0x200 * (sections + 1));
  b[0] = 'M', b[1] = 'Z';
  PutU32(&b[0x3C], 0x40);
  std::copy_n("PE\0\0", 4, &b[0x40]);
  uint8_t* coff = &b[0x44];
  PutU16(coff, 0x14C);
  PutU16(coff + 2, static_cast<uint16_t>(sections));
  PutU16(coff + 16, 224);
  PutU16(coff + 18, 0x102);
  uint8_t* opt = &b[0x58];
  PutU16(opt, 0x10B);
  PutU32(opt + 8, 0x400);          // initialised data
  PutU32(opt + 16, 0x1000);        // entry point
  PutU32(opt + 28, 0x400000);      // image base
  PutU32(opt + 32, 0x1000);        // section alignment
  PutU32(opt + 36, 0x200);         // file alignment
  // The headers and each section take one 0x1000 page in memory, so three sections end at 0x4000.
  PutU32(opt + 56, 0x1000 * (sections + 1));
  PutU32(opt + 60, 0x200);
  PutU16(opt + 68, 2);             // GUI
  PutU32(opt + 92, 16);
  PutU32(opt + 96 + 8 * 2, 0x2000);  // resources: an empty directory
  // 16 bytes is just the directory header; the section's bytes stay zero, so it counts no entries.
  PutU32(opt + 96 + 8 * 2 + 4, 16);
  if (withRelocations) {
    PutU32(opt + 96 + 8 * 5, 0x3000);
    PutU32(opt + 96 + 8 * 5 + 4, 12);
  }
  const char* names[] = {".text", ".rsrc", ".reloc"};
  for (int i = 0; i < sections; ++i) {
    uint8_t* s = &b[0x58 + 224 + 40 * i];
    std::copy_n(names[i], std::char_traits<char>::length(names[i]), s);
    // The relocations use only 12 bytes in memory terms, though their raw data still fills a whole
    // 0x200 block in the file.
    PutU32(s + 8, i == 2 ? 12 : 0x200);
    PutU32(s + 12, 0x1000 * (i + 1));
    PutU32(s + 16, 0x200);
    PutU32(s + 20, 0x200 * (i + 1));
  }
  b[0x200] = 0xC3;  // ret
  // A recognisable pattern, 0xA0 to 0xAB, lets the tests prove that the relocation bytes travelled
  // with their section.
  if (withRelocations)
    for (int i = 0; i < 12; ++i) b[0x600 + i] = static_cast<uint8_t>(0xA0 + i);
  b.resize(b.size() + trailer, 0x55);
  return b;
}

// Lays out an icon file: a 6-byte header, a 16-byte entry per image, then the image data in the
// same order. Each image is filled with its index plus one, so mixed-up images would differ in
// content.
Bytes MakeIcon(const std::vector<std::pair<int, bool>>& images) {  // size, png
  Bytes ico(6 + 16 * images.size());
  PutU16(&ico[2], 1);
  PutU16(&ico[4], static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const auto [size, png] = images[i];
    // A bitmap gets its 40-byte header plus half a byte per pixel: for size 16 that is 40 + 128 =
    // 168 bytes. The entries call it 32 bits deep all the same; the filler only has to be carried,
    // not drawn.
    Bytes image(png ? 60 : 40 + size * size * 4 / 8, static_cast<uint8_t>(i + 1));
    if (png) {
      std::copy_n("\x89PNG\r\n\x1a\n", 8, image.begin());
    } else {
      PutU32(image.data(), 40);
    }
    // This pointer is valid only until the insert below, which may move the buffer, so it is taken
    // anew for each image.
    uint8_t* e = &ico[6 + 16 * i];
    // Width and height are single bytes, so 256 does not fit and is written as 0.
    e[0] = static_cast<uint8_t>(size == 256 ? 0 : size), e[1] = e[0];
    PutU16(e + 4, 1), PutU16(e + 6, 32);
    PutU32(e + 8, static_cast<uint32_t>(image.size()));
    // The offset is the file's length before the image is appended: 6 + 16 = 22 for the first
    // image of a one-image icon.
    PutU32(e + 12, static_cast<uint32_t>(ico.size()));
    ico.insert(ico.end(), image.begin(), image.end());
  }
  return ico;
}

// The version text "2.1 beta" deliberately differs from the numbers 2.1, and the description holds
// two- and three-byte UTF-8 sequences, so a round trip has to keep text and numbers apart and
// convert beyond ASCII.
TVersionInfo SampleVersion() {
  TVersionInfo v;
  ParseVersionNumbers("2.1.0.7", v.FileVersion);
  ParseVersionNumbers("2.1", v.ProductVersion);
  v.Set("CompanyName", "ZUT Setup");
  v.Set("FileDescription", "Caf\xC3\xA9 Writer \xE6\x97\xA5\xE6\x9C\xAC Setup");
  v.Set("ProductVersion", "2.1 beta");
  return v;
}

// Reads a 32-bit optional header field of an image laid out by MakeProgram. Data directory n has
// its address at 96 + 8 * n and its size 4 bytes later, so 96 + 8 * 5 is the address of the
// relocations.
uint32_t Field(const Bytes& image, uint32_t optionalOffset) { return GetU32(&image[0x58 + optionalOffset]); }

// The icon images alone take 168 + 552 + 1192 + 60 bytes; with the 5000-byte manifest the
// resources outgrow their 0x1000 page, which forces the relocations to a higher address.
TEST(PeResourcesTest, WrittenResourcesReadBackAndTheRelocationsMoveWithTheirDirectory) {
  Bytes image = MakeProgram();
  std::vector<TResource> resources;
  ReplaceProgramIcon(resources, MakeIcon({{16, false}, {32, false}, {48, false}, {256, true}}));
  resources.push_back({{kResourceVersion, {}}, {1, {}}, 0x0409, 0, BuildVersionInfo(SampleVersion())});
  resources.push_back({{0, u"CUSTOM"}, {0, u"Named"}, 0x0407, 1252, Bytes{1, 2, 3}});
  resources.push_back({{kResourceManifest, {}}, {1, {}}, 0x0409, 0, Bytes(5000, 'm')});
  WriteResources(image, resources);

  std::vector<TResource> back = ReadResources(image);
  ASSERT_EQ(back.size(), resources.size());
  for (const TResource& want : resources) {
    // Matched by type, name and language, not by position, because the tree has its own order.
    auto got = std::find_if(back.begin(), back.end(), [&](const TResource& r) {
      return r.Type == want.Type && r.Name == want.Name && r.Language == want.Language;
    });
    ASSERT_NE(got, back.end());
    EXPECT_EQ(got->Data, want.Data);
    EXPECT_EQ(got->CodePage, want.CodePage);
  }
  EXPECT_EQ(back.front().Type.Text, u"CUSTOM");  // named types come first in the tree

  const uint32_t relocRva = Field(image, 96 + 8 * 5);
  EXPECT_GT(relocRva, 0x3000u);
  // The third section header: two headers of 40 bytes come before it.
  const uint8_t* relocSection = &image[0x58 + 224 + 80];
  EXPECT_EQ(GetU32(relocSection + 12), relocRva);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(image[GetU32(relocSection + 20) + i], 0xA0 + i);
  EXPECT_EQ(Field(image, 56), relocRva + 0x1000);  // the image ends with the relocations
  // Nothing may follow the raw data of the last section.
  EXPECT_EQ(image.size(), GetU32(relocSection + 20) + GetU32(relocSection + 16));
  // The checksum is taken here with its field already filled in, so the two agree only if the sum
  // leaves that field out.
  EXPECT_EQ(Field(image, 64), PeChecksum(image));
  EXPECT_NE(Field(image, 64), 0u);

  // Writing again, smaller: the same program with one resource.
  WriteResources(image, {resources[resources.size() - 2]});
  EXPECT_EQ(ReadResources(image).size(), 1u);
  // Three bytes of data fit in one page again, so the relocations must come back to where
  // MakeProgram put them.
  EXPECT_EQ(Field(image, 96 + 8 * 5), 0x3000u);
}

TEST(PeResourcesTest, AProgramWithoutResourcesGetsASectionInFrontOfItsRelocations) {
  Bytes image = MakeProgram();
  // Take the resource section out: the relocations become the second section.
  uint8_t* table = &image[0x58 + 224];
  // Copies the third section header over the second; the old third is cleared and the count at
  // 0x46 lowered to match.
  std::copy_n(table + 80, 40, table + 40);
  std::fill_n(table + 80, 40, 0);
  PutU16(&image[0x46], 2);
  PutU32(&image[0x58 + 96 + 16], 0), PutU32(&image[0x58 + 96 + 20], 0);
  // Removing the resource block moves the relocation data from 0x600 to 0x400 in the file, so its
  // header needs the new offset. Erasing does not reallocate, so the table pointer stays usable
  // for that.
  image.erase(image.begin() + 0x400, image.begin() + 0x600);
  PutU32(table + 40 + 20, 0x400);
  ASSERT_TRUE(ReadResources(image).empty());

  const TResource version{{kResourceVersion, {}}, {1, {}}, 0x0409, 0, BuildVersionInfo(SampleVersion())};
  WriteResources(image, {version});
  ASSERT_EQ(ReadResources(image).size(), 1u);
  EXPECT_EQ(ParseVersionInfo(ReadResources(image)[0].Data).Strings, SampleVersion().Strings);
  EXPECT_EQ(GetU16(&image[0x46]), 3);
  table = &image[0x58 + 224];  // the image has grown
  // A section name is an 8-byte field padded with zeros; reading it as a C string works because
  // these names are shorter than 8.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table + 40)), ".rsrc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table + 80)), ".reloc");
  EXPECT_EQ(image[GetU32(table + 80 + 20)], 0xA0);
}

TEST(PeResourcesTest, VersionInformationRoundTripsInEveryScript) {
  const TVersionInfo v = SampleVersion();
  const TVersionInfo back = ParseVersionInfo(BuildVersionInfo(v));
  EXPECT_EQ(back.Strings, v.Strings);
  EXPECT_EQ(std::vector<uint16_t>(back.FileVersion, back.FileVersion + 4), (std::vector<uint16_t>{2, 1, 0, 7}));
  EXPECT_EQ(std::vector<uint16_t>(back.ProductVersion, back.ProductVersion + 4), (std::vector<uint16_t>{2, 1, 0, 0}));
  // SampleVersion sets neither language nor code page, so these two checks pin down the values
  // used by default.
  EXPECT_EQ(back.Language, 0x0409);
  EXPECT_EQ(back.CodePage, 1200);

  struct Case {
    const char* text;
    bool ok;
  };
  // Accepted are one to four numbers separated by dots, each at most 65535. A fifth number, an
  // empty part or text behind the numbers refuses the whole string.
  for (const Case& c : {Case{"1", true}, Case{"65535.0.1.2", true}, Case{"2.0 beta", false},
                        Case{"1.2.3.4.5", false}, Case{"65536", false}, Case{"1..2", false},
                        Case{"", false}, Case{".1", false}}) {
    uint16_t n[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseVersionNumbers(c.text, n), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(n[0], 9) << c.text;  // untouched when refused
    }
  }
}

// The first call creates group 1 with two images; group 9 with image 40 is then added by hand. The
// second call must drop the two old images, add four, and leave image 40 alone.
TEST(PeResourcesTest, AnIconReplacesTheFirstGroupAndKeepsTheOthers) {
  std::vector<TResource> resources;
  ReplaceProgramIcon(resources, MakeIcon({{16, false}, {32, false}}));
  // A second group (another icon of the program) and its image stay as they are.
  resources.push_back({{kResourceIcon, {}}, {40, {}}, 0x0409, 0, Bytes(44, 7)});
  Bytes otherGroup(6 + 14);
  // An entry of a group resource has 14 bytes and ends with the id of its image at offset 12,
  // where an icon file has a file offset instead.
  PutU16(&otherGroup[2], 1), PutU16(&otherGroup[4], 1), PutU16(&otherGroup[6 + 12], 40);
  resources.push_back({{kResourceGroupIcon, {}}, {9, {}}, 0x0409, 0, otherGroup});

  ReplaceProgramIcon(resources, MakeIcon({{16, false}, {32, false}, {48, false}, {256, true}}));
  int icons = 0, groups = 0;
  for (const TResource& r : resources) {
    icons += r.Type.Id == kResourceIcon;
    groups += r.Type.Id == kResourceGroupIcon;
  }
  EXPECT_EQ(icons, 5);  // the four new images and the other group's one
  EXPECT_EQ(groups, 2);
  const TResource& group = *std::find_if(resources.begin(), resources.end(), [](const TResource& r) {
    return r.Type.Id == kResourceGroupIcon && r.Name.Id == 1;
  });
  ASSERT_EQ(GetU16(&group.Data[4]), 4);
  EXPECT_EQ(group.Data[6 + 14 * 3], 0);  // 256 pixels are written as 0
  for (int i = 0; i < 4; ++i) {
    const uint16_t id = GetU16(&group.Data[6 + 14 * i + 12]);
    // Reusing id 40 would make two images share a name and break the other group.
    EXPECT_NE(id, 40);
    EXPECT_TRUE(std::any_of(resources.begin(), resources.end(), [&](const TResource& r) {
      return r.Type.Id == kResourceIcon && r.Name.Id == id;
    }));
  }
}

TEST(PeResourcesTest, WhatCannotBeRewrittenIsRefused) {
  std::vector<TResource> none;
  Bytes signedImage = MakeProgram();
  // Directory 4 is the certificate table; a non-empty entry marks the program as signed.
  PutU32(&signedImage[0x58 + 96 + 8 * 4], 0x800);
  PutU32(&signedImage[0x58 + 96 + 8 * 4 + 4], 0x100);
  Bytes noRelocations = MakeProgram(false);
  WriteResources(noRelocations, none);  // resources last: fine
  struct Case {
    const char* what;
    Bytes image;
  };
  Bytes notPe = MakeProgram();
  notPe[0x41] = 'X';
  Bytes cut = MakeProgram();
  // 0x100 lies inside the optional header, so the section table is missing altogether.
  cut.resize(0x100);
  Bytes cutIcon = MakeIcon({{16, false}});
  // The entry still promises 168 bytes from offset 22, but only 8 of them are left.
  cutIcon.resize(30);
  Bytes sectionBehind = MakeProgram();
  PutU32(&sectionBehind[0x58 + 96 + 8 * 5], 0);  // the last section is no longer the relocations
  // WriteResources needs an image it may change, so the loop takes the cases by non-const
  // reference from a temporary vector that lives until the loop ends.
  for (Case& c : std::vector<Case>{{"signed", signedImage}, {"symbols behind", MakeProgram(true, 100)},
                                   {"not a PE file", notPe}, {"code behind the resources", sectionBehind},
                                   {"cut", cut}})
    EXPECT_THROW(WriteResources(c.image, none), EPeImageError) << c.what;

  // In turn: no data, a header cut short, a header that counts one image without its entry, and an
  // image cut short.
  for (const Bytes& bad : {Bytes{}, Bytes{0, 0, 1, 0}, Bytes{0, 0, 1, 0, 1, 0}, cutIcon})
    EXPECT_THROW(ReplaceProgramIcon(none, bad), EPeImageError);
}

// Damaged resource trees and version records end in EPeImageError, never out of bounds.
TEST(PeResourcesTest, DamagedResourcesAreErrorsNotCrashes) {
  Bytes image = MakeProgram();
  std::vector<TResource> resources;
  ReplaceProgramIcon(resources, MakeIcon({{16, false}, {32, true}}));
  const Bytes version = BuildVersionInfo(SampleVersion());
  resources.push_back({{kResourceVersion, {}}, {1, {}}, 0x0409, 0, version});
  WriteResources(image, resources);
  // The damage is kept to the resource data, which starts at 0x400 in the file, so the headers
  // stay intact and the tree itself is what gets read.
  const uint32_t rsrc = 0x400, size = Field(image, 96 + 8 * 2 + 4);
  uint32_t seed = 7;
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = image;
    for (int k = 0; k < 1 + round % 4; ++k) {
      // A fixed seed makes every run damage the same bytes, so a failure can be repeated. The low
      // bits of such a generator repeat quickly, hence the shifts.
      seed = seed * 1103515245 + 12345;
      // The XOR value lies between 1 and 255, never 0, so each step really changes the byte it
      // picks.
      damaged[rsrc + (seed >> 8) % size] ^= static_cast<uint8_t>(1 + (seed >> 20) % 255);
    }
    // A round passes if reading succeeds or throws EPeImageError; an exception of another type
    // ends the test as a failure.
    try {
      for (const TResource& r : ReadResources(damaged))
        if (r.Type.Id == kResourceVersion) ParseVersionInfo(r.Data);
    } catch (const EPeImageError&) {
    }
    Bytes v = version;
    seed = seed * 1103515245 + 12345;
    // Cuts the record to any length from 0 up to its full size.
    v.resize((seed >> 8) % (v.size() + 1));
    try {
      ParseVersionInfo(v);
    } catch (const EPeImageError&) {
    }
  }
}

// ProductFaceOf turns the configuration text into a face and hands the icon's path back through
// its second argument; the caller supplies the icon bytes before StampProductFace writes
// everything into the program.
TEST(ProductFaceTest, TheConfigurationsNameVersionMakerAndIconAndTheManifestKept) {
  Bytes program = MakeProgram();
  TVersionInfo own;
  own.Set("CompanyName", "ZUT Setup");
  own.Set("OriginalFilename", "install.exe");
  const Bytes manifest(700, 'm');
  WriteResources(program, {{{kResourceVersion, {}}, {1, {}}, 0x0409, 0, BuildVersionInfo(own)},
                           {{kResourceManifest, {}}, {1, {}}, 0x0409, 0, manifest}});

  std::string icon;
  // The text begins with a UTF-8 byte order mark, which must not hide the section heading right
  // behind it.
  TProductFace face = ProductFaceOf(
      "\xEF\xBB\xBF[Setup - Main]\nHeader=Caf\xC3\xA9 Writer\nVersion=2.1.3\nSetup Icon=art\\q.ico\n", icon);
  EXPECT_EQ(icon, "art\\q.ico");
  face.Icon = MakeIcon({{16, false}, {256, true}});
  StampProductFace(program, face);

  TVersionInfo info;
  int groups = 0;
  bool manifestKept = false;
  for (const TResource& r : ReadResources(program)) {
    if (r.Type.Id == kResourceVersion) info = ParseVersionInfo(r.Data);
    groups += r.Type.Id == kResourceGroupIcon;
    manifestKept |= r.Type.Id == kResourceManifest && r.Data == manifest;
  }
  EXPECT_TRUE(manifestKept);
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(info.Get("ProductName"), "Caf\xC3\xA9 Writer");
  EXPECT_EQ(info.Get("FileDescription"), "Caf\xC3\xA9 Writer Setup");
  EXPECT_EQ(info.Get("ProductVersion"), "2.1.3");
  EXPECT_EQ(info.Get("FileVersion"), "2.1.3");
  EXPECT_EQ(info.Get("CompanyName"), "ZUT Setup");  // no Publisher: the program's own maker
  EXPECT_EQ(info.Get("OriginalFilename"), "install.exe");
  // The third number of 2.1.3, so the numeric version was stamped along with the text.
  EXPECT_EQ(info.FileVersion[2], 3);

  // A text version is shown as it is; the numbers stay.
  face = ProductFaceOf("[Setup - Main]\nVersion=2.2 beta\nPublisher=Tarrow\n", icon);
  EXPECT_EQ(face.Header, "ZUT - Tarrow 32Bit");
  StampProductFace(program, face);
  for (const TResource& r : ReadResources(program))
    if (r.Type.Id == kResourceVersion) info = ParseVersionInfo(r.Data);
  EXPECT_EQ(info.Get("ProductVersion"), "2.2 beta");
  EXPECT_EQ(info.Get("CompanyName"), "Tarrow");
  // "2.2 beta" is no plain number, so the 3 from the first stamp is still there.
  EXPECT_EQ(info.FileVersion[2], 3);
}

// A real program's resources, as a linker and a resource compiler wrote them (Wine's regedit).
TEST(PeResourcesTest, ReadsARealProgram) {
  const std::filesystem::path regedit = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/regedit.exe";
  if (!std::filesystem::exists(regedit)) GTEST_SKIP() << "Wine's programs are not installed";
  std::ifstream in(regedit, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<TResource> resources = ReadResources(image);
  bool version = false, group = false;
  for (const TResource& r : resources) {
    if (r.Type.Id == kResourceVersion) {
      version = true;
      EXPECT_FALSE(ParseVersionInfo(r.Data).Get("FileDescription").empty());
    }
    group |= r.Type.Id == kResourceGroupIcon;
  }
  EXPECT_TRUE(version);
  EXPECT_TRUE(group);
}

}  // namespace
}  // namespace zut
