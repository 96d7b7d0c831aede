/*
 * Reads the resources of a PE image into a flat list and rebuilds the image's resource section
 * from such a list. ReadResources walks the tree in the file; WriteResources lays out a new tree,
 * replaces the section's raw data, and moves the relocations behind it. The version functions
 * convert between a TVersionInfo and the bytes of a version resource, and ReplaceProgramIcon edits
 * the list, so a caller reads, changes the list, then writes. Header positions come from
 * ReadLayout and must be read again once the section table changes. Malformed input ends in an
 * EPeImageError.
 */
#include "builder/pe_resources.h"

#include <algorithm>
#include <map>

#include "common/bytes.h"
#include "common/text.h"
#include "common/utf8.h"

namespace zut {

namespace {

// A section header's fields used below: virtual size at 8, RVA at 12, raw size at 16, raw offset
// at 20, flags at 36.
constexpr uint32_t kSectionHeaderSize = 40;
// Indexes into the data directory table, whose entries are eight bytes: an RVA, then a size. The
// security entry differs, as its first field is a file offset.
constexpr int kResourceDirectory = 2, kSecurityDirectory = 4, kRelocationDirectory = 5;

[[noreturn]] void Fail(const std::string& why) { throw EPeImageError("Windows program: " + why); }

// Rounds up to a multiple, which need not be a power of two: 0x1234 with 0x200 gives 0x1400. An
// alignment of zero returns the value as it is instead of dividing by it.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// The headers' positions, checked against the image's size once so that the rest reads freely.
struct TPeLayout {
  uint32_t Optional = 0;      // offset of the optional header
  uint32_t Directories = 0;   // offset of the data directory table
  uint32_t DirectoryCount = 0;
  uint32_t Sections = 0;      // offset of the section table
  uint16_t SectionCount = 0;

  // Gives the file offset of directory entry i, not the RVA stored there; callers read that from
  // the result. Zero means the table has no such entry, which no real entry can have because the
  // table lies behind the headers.
  uint32_t DirectoryRva(int i) const { return i < int(DirectoryCount) ? Directories + 8 * i : 0; }
  uint32_t Section(int i) const { return Sections + kSectionHeaderSize * i; }
};

// Checks run in the order of dependence: each field is read only after the bytes that hold it are
// known to be inside the image.
TPeLayout ReadLayout(const std::vector<uint8_t>& image) {
  const uint8_t* p = image.data();
  const size_t n = image.size();
  if (n < 64 || p[0] != 'M' || p[1] != 'Z') Fail("no MZ header");
  const uint32_t pe = GetU32(p + 0x3C);
  // 24 bytes are the signature and the 20-byte file header. The earlier minimum of 64 keeps n - 24
  // from wrapping.
  if (pe > n - 24 || std::string(reinterpret_cast<const char*>(p + pe), 4) != std::string("PE\0\0", 4))
    Fail("no PE header");
  TPeLayout l;
  l.SectionCount = GetU16(p + pe + 6);
  const uint16_t optionalSize = GetU16(p + pe + 20);
  l.Optional = pe + 24;
  if (uint64_t(l.Optional) + optionalSize > n || optionalSize < 96) Fail("cut optional header");
  const uint16_t magic = GetU16(p + l.Optional);
  // The directory count sits at 92 in a PE32 optional header and at 108 in a PE32+ one, whose
  // address fields are wider. Zero marks an unknown magic.
  const uint32_t countField = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
  if (!countField || countField + 4 > optionalSize) Fail("unknown optional header");
  // The count in the file is cut to what the optional header has room for. A PE32 header of 224
  // bytes holds (224 - 92 - 4) / 8 = 16 entries, whatever number it claims.
  l.DirectoryCount = std::min<uint32_t>(GetU32(p + l.Optional + countField), (optionalSize - countField - 4) / 8);
  l.Directories = l.Optional + countField + 4;
  l.Sections = l.Optional + optionalSize;
  if (uint64_t(l.Sections) + uint64_t(kSectionHeaderSize) * l.SectionCount > n) Fail("cut section table");
  return l;
}

// The image's file offset of an RVA inside [rva, rva + size), or a failure.
uint32_t OffsetOf(const std::vector<uint8_t>& image, const TPeLayout& l, uint32_t rva, uint32_t size) {
  for (int i = 0; i < l.SectionCount; ++i) {
    const uint8_t* s = image.data() + l.Section(i);
    const uint32_t va = GetU32(s + 12), raw = GetU32(s + 16), rawOffset = GetU32(s + 20);
    if (rva >= va && uint64_t(rva) + size <= uint64_t(va) + raw) {
      const uint64_t offset = uint64_t(rawOffset) + (rva - va);
      if (offset + size > image.size()) Fail("section beyond the end of the file");
      return static_cast<uint32_t>(offset);
    }
  }
  Fail("resource data outside every section");
}

// Reading the resource tree: three levels (type, name, language), every offset checked.
struct TTreeReader {
  // The references are borrowed, so the image, layout and output list must outlive the reader.
  const std::vector<uint8_t>& Image;
  const TPeLayout& Layout;
  uint32_t Base = 0, Size = 0, Rva = 0;  // the resource section's offset, size and RVA
  std::vector<TResource>& Out;

  // Takes offsets from the start of the resource section, as the tree stores them, and checks the
  // whole range before giving a pointer to it.
  const uint8_t* At(uint32_t offset, uint32_t count) const {
    if (uint64_t(offset) + count > Size) Fail("damaged resource tree");
    return Image.data() + Base + offset;
  }
  // The top bit tells the two kinds of name apart. When clear, the low 16 bits are a number; when
  // set, the rest is the offset of a string with a 16-bit length in front and no terminator.
  TResourceName NameOf(uint32_t field) const {
    if (!(field & 0x80000000u)) return {static_cast<uint16_t>(field), {}};
    const uint32_t offset = field & 0x7FFFFFFF;
    const uint16_t length = GetU16(At(offset, 2));
    const uint8_t* chars = At(offset + 2, 2u * length);
    TResourceName name;
    for (uint16_t i = 0; i < length; ++i) name.Text += static_cast<char16_t>(GetU16(chars + 2 * i));
    // An empty Text is how TResourceName says that it is a number, so an empty string here would
    // turn into number 0.
    if (name.Text.empty()) Fail("empty resource name");
    return name;
  }
  // The level decides what an entry's name field means. path is one scratch record shared by the
  // whole walk: the type and name set by the outer levels stay in it while the inner ones run, and
  // each leaf copies it before adding its data.
  void Walk(uint32_t offset, int level, TResource& path) {
    const uint8_t* dir = At(offset, 16);
    // Named and numbered entries are counted separately but follow each other in one array.
    const uint32_t count = uint32_t(GetU16(dir + 12)) + GetU16(dir + 14);
    // Called for its check alone, so that a false count fails before any entry is used.
    At(offset + 16, 8 * count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = At(offset + 16 + 8 * i, 8);
      const uint32_t nameField = GetU32(entry), target = GetU32(entry + 4);
      if (level == 0) path.Type = NameOf(nameField);
      else if (level == 1) path.Name = NameOf(nameField);
      else if (nameField & 0x80000000u) Fail("named resource language");
      else path.Language = static_cast<uint16_t>(nameField);
      const bool subdirectory = target & 0x80000000u;
      // Levels 0 and 1 must lead to directories and level 2 to data, which also limits the
      // recursion to three levels.
      if (subdirectory != (level < 2)) Fail("damaged resource tree");
      if (subdirectory) {
        // Subdirectories only point forward in a tree a linker writes; this also ends loops.
        if ((target & 0x7FFFFFFF) <= offset) Fail("resource tree loops");
        Walk(target & 0x7FFFFFFF, level + 1, path);
        continue;
      }
      const uint8_t* data = At(target, 16);
      const uint32_t dataRva = GetU32(data), dataSize = GetU32(data + 4);
      TResource r = path;
      r.CodePage = GetU32(data + 8);
      // A data entry holds an RVA of the image, unlike the section-relative offsets elsewhere in
      // the tree, so it goes through OffsetOf and may lie in another section.
      const uint32_t from = OffsetOf(Image, Layout, dataRva, dataSize);
      r.Data.assign(Image.begin() + from, Image.begin() + from + dataSize);
      Out.push_back(std::move(r));
    }
  }
};

// Resource tree order: named entries first (ordinal, upper-cased), then numbers ascending.
bool NameBefore(const TResourceName& a, const TResourceName& b) {
  if (a.Text.empty() != b.Text.empty()) return !a.Text.empty();
  if (a.Text.empty()) return a.Id < b.Id;
  // Only a to z are folded; other letters compare by their code unit.
  auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(),
                                      [&](char16_t x, char16_t y) { return up(x) < up(y); });
}

// Writes the tree: directories, then the name strings, then the data entries, then the data.
std::vector<uint8_t> BuildTree(std::vector<TResource> resources, uint32_t sectionRva) {
  std::stable_sort(resources.begin(), resources.end(), [](const TResource& a, const TResource& b) {
    if (!(a.Type == b.Type)) return NameBefore(a.Type, b.Type);
    if (!(a.Name == b.Name)) return NameBefore(a.Name, b.Name);
    return a.Language < b.Language;
  });
  // Sorting has brought equal keys together, so comparing neighbours is enough. The tree has one
  // leaf for each type, name and language.
  for (size_t i = 1; i < resources.size(); ++i)
    if (resources[i].Type == resources[i - 1].Type && resources[i].Name == resources[i - 1].Name &&
        resources[i].Language == resources[i - 1].Language)
      Fail("two resources of one type, name and language");

  // Groups: [first, last) ranges of the sorted list per type, and per type and name.
  struct TRange { size_t First, Last; };
  // Splits an already sorted range into runs of equal entries. Sorted types A A B give [0, 2) and
  // [2, 3).
  auto groups = [&](size_t first, size_t last, auto same) {
    std::vector<TRange> out;
    for (size_t i = first; i < last;) {
      size_t j = i + 1;
      while (j < last && same(resources[i], resources[j])) ++j;
      out.push_back({i, j});
      i = j;
    }
    return out;
  };
  auto sameType = [](const TResource& a, const TResource& b) { return a.Type == b.Type; };
  auto sameName = [](const TResource& a, const TResource& b) { return a.Name == b.Name; };
  const std::vector<TRange> types = groups(0, resources.size(), sameType);
  std::vector<std::vector<TRange>> names;
  // The directories are sized first because the strings start right behind them. Each takes 16
  // bytes and 8 per entry, so a single resource needs a root, a type and a name directory of 24
  // bytes each, 72 in all.
  size_t directoryBytes = 16 + 8 * types.size();
  for (const TRange& t : types) {
    names.push_back(groups(t.First, t.Last, sameName));
    directoryBytes += 16 + 8 * names.back().size();
    for (const TRange& n : names.back()) directoryBytes += 16 + 8 * (n.Last - n.First);
  }
  std::vector<uint8_t> out(directoryBytes);
  std::map<std::u16string, uint32_t> strings;
  // Gives the name field of an entry: the number itself, or the string's offset with the top bit
  // set. A string is appended to out on first use and shared afterwards. The append can move out's
  // storage, so pointers into it do not outlast a call.
  auto nameField = [&](const TResourceName& name) -> uint32_t {
    if (name.Text.empty()) return name.Id;
    auto [it, added] = strings.emplace(name.Text, 0);
    if (added) {
      it->second = static_cast<uint32_t>(out.size());
      out.resize(out.size() + 2 + 2 * name.Text.size());
      PutU16(out.data() + it->second, static_cast<uint16_t>(name.Text.size()));
      for (size_t i = 0; i < name.Text.size(); ++i)
        PutU16(out.data() + it->second + 2 + 2 * i, name.Text[i]);
    }
    return 0x80000000u | it->second;
  };
  uint32_t next = 0;
  // Takes the next directory from the space reserved at the front of out and returns its offset.
  // The sizes must add up to directoryBytes, so it is called once for each group counted there.
  // The first 12 bytes stay zero.
  auto directory = [&](size_t named, size_t total) {
    const uint32_t at = next;
    PutU16(out.data() + at + 12, static_cast<uint16_t>(named));
    PutU16(out.data() + at + 14, static_cast<uint16_t>(total - named));
    next += static_cast<uint32_t>(16 + 8 * total);
    return at;
  };
  // The sort puts named entries first, so their number is all a directory header needs to separate
  // them from the numbered ones.
  auto countNamed = [](const auto& list, auto nameOf) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](const auto& x) {
      return !nameOf(x).Text.empty();
    }));
  };
  // Entries whose data entry is not placed yet: (position of the entry's target, resource).
  std::vector<std::pair<uint32_t, size_t>> leaves;
  const uint32_t root = directory(
      countNamed(types, [&](const TRange& t) -> const TResourceName& { return resources[t.First].Type; }),
      types.size());
  for (size_t ti = 0; ti < types.size(); ++ti) {
    const auto& nameRanges = names[ti];
    const uint32_t typeDir = directory(
        countNamed(nameRanges, [&](const TRange& r) -> const TResourceName& { return resources[r.First].Name; }),
        nameRanges.size());
    PutU32(out.data() + root + 16 + 8 * ti, nameField(resources[types[ti].First].Type));
    PutU32(out.data() + root + 16 + 8 * ti + 4, 0x80000000u | typeDir);
    for (size_t ni = 0; ni < nameRanges.size(); ++ni) {
      const TRange& r = nameRanges[ni];
      const uint32_t nameDir = directory(0, r.Last - r.First);
      PutU32(out.data() + typeDir + 16 + 8 * ni, nameField(resources[r.First].Name));
      PutU32(out.data() + typeDir + 16 + 8 * ni + 4, 0x80000000u | nameDir);
      for (size_t li = r.First; li < r.Last; ++li) {
        const uint32_t entry = nameDir + 16 + 8 * static_cast<uint32_t>(li - r.First);
        PutU32(out.data() + entry, resources[li].Language);
        // Kept as an offset, since out still grows before the data entries have a place.
        leaves.emplace_back(entry + 4, li);
      }
    }
  }
  // The strings are made of two-byte units and may end off a four-byte boundary, where the data
  // entries have to start.
  out.resize(AlignUp(static_cast<uint32_t>(out.size()), 4));
  const uint32_t dataEntries = static_cast<uint32_t>(out.size());
  out.resize(out.size() + 16 * leaves.size());
  for (size_t k = 0; k < leaves.size(); ++k) {
    const TResource& r = resources[leaves[k].second];
    // Padding comes before each resource, so the size after this step is where its data begins and
    // what the entry's RVA is taken from.
    out.resize(AlignUp(static_cast<uint32_t>(out.size()), 8));
    const uint32_t entry = dataEntries + 16 * static_cast<uint32_t>(k);
    PutU32(out.data() + leaves[k].first, entry);
    PutU32(out.data() + entry, sectionRva + static_cast<uint32_t>(out.size()));
    PutU32(out.data() + entry + 4, static_cast<uint32_t>(r.Data.size()));
    PutU32(out.data() + entry + 8, r.CodePage);
    out.insert(out.end(), r.Data.begin(), r.Data.end());
  }
  return out;
}

}  // namespace

std::vector<TResource> ReadResources(const std::vector<uint8_t>& image) {
  const TPeLayout l = ReadLayout(image);
  std::vector<TResource> out;
  const uint32_t at = l.DirectoryRva(kResourceDirectory);
  // A program without a resource directory, or with an empty entry for it, has an empty list; that
  // is not an error.
  if (!at) return out;
  const uint32_t rva = GetU32(image.data() + at), size = GetU32(image.data() + at + 4);
  if (!rva || !size) return out;
  TTreeReader reader{image, l, OffsetOf(image, l, rva, size), size, rva, out};
  TResource path;
  reader.Walk(0, 0, path);
  return out;
}

// The image is summed as 16-bit little-endian words with the carry added back in, then the file
// length is added. An odd last byte counts as a word with a zero upper half.
uint32_t PeChecksum(const std::vector<uint8_t>& image) {
  const TPeLayout l = ReadLayout(image);
  const size_t field = l.Optional + 64;
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    // The checksum field is left out of its own sum, so its old value has no effect and need not
    // be cleared first.
    if (i == field || i == field + 2) continue;
    sum += image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
    // Folding at each step keeps the sum small: 0xFFFF + 2 = 0x10001 becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

namespace {

// Gives a program without resources an empty resource section, in front of its relocations when
// they come last (or at the end), so that the rewrite below has one to fill.
void AddResourceSection(std::vector<uint8_t>& image, const TPeLayout& l) {
  uint8_t* p = image.data();
  const uint32_t tableEnd = l.Section(l.SectionCount);
  // Starts from the header size field and takes the lowest raw offset of the sections that have
  // data. The section table can grow by one header only below that point.
  uint32_t firstRaw = GetU32(p + l.Optional + 60);
  for (int i = 0; i < l.SectionCount; ++i)
    if (GetU32(p + l.Section(i) + 16)) firstRaw = std::min(firstRaw, GetU32(p + l.Section(i) + 20));
  if (tableEnd + kSectionHeaderSize > firstRaw) Fail("no room for a resource section");
  const uint32_t relocationRva = GetU32(p + l.DirectoryRva(kRelocationDirectory));
  int at = l.SectionCount;
  // Takes the relocations' place in the table only if they are the last section; otherwise the new
  // header goes at the end.
  if (at > 0 && relocationRva && GetU32(p + l.Section(at - 1) + 12) == relocationRva) --at;
  uint32_t rva, raw;
  if (at < l.SectionCount) {
    // The new section starts exactly where the relocations do, in memory and in the file. The two
    // overlap until WriteResources gives the relocations a new address.
    rva = GetU32(p + l.Section(at) + 12), raw = GetU32(p + l.Section(at) + 20);
  } else {
    const uint8_t* last = p + l.Section(at - 1);
    // The larger of virtual and raw size is used, so the new section starts beyond the last one by
    // either measure.
    rva = AlignUp(GetU32(last + 12) + std::max(GetU32(last + 8), GetU32(last + 16)),
                  GetU32(p + l.Optional + 32));
    raw = static_cast<uint32_t>(image.size());
  }
  // Copied from the back because the old and new ranges overlap.
  std::copy_backward(p + l.Section(at), p + tableEnd, p + tableEnd + kSectionHeaderSize);
  uint8_t* s = p + l.Section(at);
  std::fill(s, s + kSectionHeaderSize, 0);
  std::copy_n(".rsrc", 5, s);
  PutU32(s + 12, rva);
  PutU32(s + 20, raw);
  PutU32(s + 36, 0x40000040);  // initialised data, readable
  // The file header begins 20 bytes before the optional header, and its section count is at offset
  // 2.
  PutU16(p + l.Optional - 20 + 2, static_cast<uint16_t>(l.SectionCount + 1));
  PutU32(p + l.DirectoryRva(kResourceDirectory), rva);
}

}  // namespace

// The layout checks come first, then the tree is built, and only then is the image cut and put
// together again. File offsets and RVAs of the sections before the resources do not change, which
// keeps the code's references to them valid.
void WriteResources(std::vector<uint8_t>& image, const std::vector<TResource>& resources) {
  TPeLayout l = ReadLayout(image);
  // From here on directory entries 0 to 5 are known to exist, so DirectoryRva does not return zero
  // for the ones used below.
  if (l.DirectoryCount <= kRelocationDirectory) Fail("too few data directories");
  if (!GetU32(image.data() + l.DirectoryRva(kResourceDirectory))) {
    AddResourceSection(image, l);
    l = ReadLayout(image);
  }
  uint8_t* p = image.data();
  if (GetU32(p + l.DirectoryRva(kSecurityDirectory) + 4))
    Fail("the program is signed already: give the unsigned one (it is signed after the build)");
  const uint32_t fileAlignment = GetU32(p + l.Optional + 36);
  const uint32_t sectionAlignment = GetU32(p + l.Optional + 32);
  const uint32_t resourceRva = GetU32(p + l.DirectoryRva(kResourceDirectory));
  const uint32_t relocationRva = GetU32(p + l.DirectoryRva(kRelocationDirectory));

  // The resource section, and the sections behind it: only the relocations may follow, since
  // nothing but the directory refers to them (code refers to every other section by address).
  int rsrc = -1;
  // The first match counts: a section just added by AddResourceSection shares its RVA with the
  // relocations behind it.
  for (int i = 0; i < l.SectionCount; ++i)
    if (rsrc < 0 && resourceRva && GetU32(p + l.Section(i) + 12) == resourceRva) rsrc = i;
  if (rsrc < 0) Fail("no resource section to rewrite");
  for (int i = rsrc + 1; i < l.SectionCount; ++i)
    if (GetU32(p + l.Section(i) + 12) != relocationRva)
      Fail("a section other than the relocations follows the resources");
  uint32_t fileEnd = 0;
  for (int i = 0; i < l.SectionCount; ++i)
    fileEnd = std::max(fileEnd, GetU32(p + l.Section(i) + 20) + GetU32(p + l.Section(i) + 16));
  // The rewrite keeps only section data, so bytes behind the last section would be lost.
  if (fileEnd != image.size()) Fail("data behind the last section (symbols or a signature)");
  // The sections before the resources lie before them in the file and in memory, those behind
  // after them: the rewrite only moves what follows.
  const uint32_t rsrcStart = GetU32(p + l.Section(rsrc) + 20);
  for (int i = 0; i < l.SectionCount; ++i) {
    const uint8_t* s = p + l.Section(i);
    const bool before = i < rsrc;
    if (i != rsrc && GetU32(s + 16) &&
        (before ? GetU32(s + 20) + GetU32(s + 16) > rsrcStart : GetU32(s + 20) < rsrcStart))
      Fail("sections out of order");
    if (i != rsrc && (before ? GetU32(s + 12) > resourceRva : GetU32(s + 12) < resourceRva))
      Fail("sections out of order");
  }

  // Built before the image is cut, so that a failure in BuildTree leaves the old raw data in
  // place.
  const std::vector<uint8_t> tree = BuildTree(resources, resourceRva);
  // Copied out because the resize below cuts the image at the start of the resources.
  std::vector<std::vector<uint8_t>> moved;  // the raw data of the sections behind
  for (int i = rsrc + 1; i < l.SectionCount; ++i) {
    const uint32_t raw = GetU32(p + l.Section(i) + 20), size = GetU32(p + l.Section(i) + 16);
    moved.emplace_back(image.begin() + raw, image.begin() + raw + size);
  }
  const uint32_t rsrcRaw = GetU32(p + l.Section(rsrc) + 20);
  const uint32_t oldRawSize = GetU32(p + l.Section(rsrc) + 16);
  // The raw size is rounded to the file alignment while the virtual size keeps the exact length: a
  // tree of 0x1234 bytes with alignment 0x200 takes 0x1400 in the file.
  const uint32_t newRawSize = AlignUp(static_cast<uint32_t>(tree.size()), fileAlignment);
  image.resize(rsrcRaw);
  image.insert(image.end(), tree.begin(), tree.end());
  image.resize(rsrcRaw + newRawSize);
  // Growing the image may have moved it, so the old pointer is dead.
  p = image.data();
  PutU32(p + l.Section(rsrc) + 8, static_cast<uint32_t>(tree.size()));
  PutU32(p + l.Section(rsrc) + 16, newRawSize);
  PutU32(p + l.DirectoryRva(kResourceDirectory) + 4, static_cast<uint32_t>(tree.size()));
  // With resources at 0x5000, a tree of 0x1234 bytes and alignment 0x1000, the next section starts
  // at 0x7000. Without a following section this is already the new image size.
  uint32_t nextRva = AlignUp(resourceRva + static_cast<uint32_t>(tree.size()), sectionAlignment);
  for (int i = rsrc + 1; i < l.SectionCount; ++i) {
    const auto& data = moved[i - rsrc - 1];
    uint8_t* s = image.data() + l.Section(i);
    const uint32_t oldRva = GetU32(s + 12);
    PutU32(s + 12, nextRva);
    PutU32(s + 20, static_cast<uint32_t>(image.size()));
    // The directory must follow its section, or the loader would look for the relocations inside
    // the resources.
    if (oldRva == relocationRva) PutU32(image.data() + l.DirectoryRva(kRelocationDirectory), nextRva);
    nextRva = AlignUp(nextRva + GetU32(s + 8), sectionAlignment);
    image.insert(image.end(), data.begin(), data.end());
  }
  p = image.data();
  PutU32(p + l.Optional + 56, nextRva);  // SizeOfImage
  const uint32_t initialised = GetU32(p + l.Optional + 8);
  // Only the difference is applied, so the other sections' part of the initialised data total
  // stays as it was.
  PutU32(p + l.Optional + 8, initialised - oldRawSize + newRawSize);
  // Last of all, since the checksum covers every change above.
  PutU32(p + l.Optional + 64, PeChecksum(image));
}

// --- Version information ---------------------------------------------------------------------

std::string TVersionInfo::Get(const std::string& key) const {
  for (const auto& [k, v] : Strings)
    if (k == key) return v;
  return {};
}

// An existing key keeps its place in the list and a new one goes to the end; BuildVersionInfo
// writes the strings in this order.
void TVersionInfo::Set(const std::string& key, const std::string& value) {
  for (auto& [k, v] : Strings)
    if (k == key) {
      v = value;
      return;
    }
  Strings.emplace_back(key, value);
}

namespace {

// One node of the version tree: length, value length, type, key, padding, value, children.
void PutNode(std::vector<uint8_t>& out, const std::u16string& key, const std::vector<uint8_t>& value,
             uint16_t valueLength, bool text, const std::vector<std::vector<uint8_t>>& children) {
  const size_t start = out.size();
  // Room for the three 16-bit header fields, filled in at the end when the node's length is known.
  out.resize(start + 6);
  for (char16_t c : key + u'\0') out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8));
  out.resize(AlignUp(static_cast<uint32_t>(out.size()), 4));
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    // Padding goes in front of a child, so it counts in the parent's length but not in that of the
    // child before it. The last child gets none behind it.
    out.resize(AlignUp(static_cast<uint32_t>(out.size()), 4));
    out.insert(out.end(), child.begin(), child.end());
  }
  PutU16(out.data() + start, static_cast<uint16_t>(out.size() - start));
  PutU16(out.data() + start + 2, valueLength);
  PutU16(out.data() + start + 4, text ? 1 : 0);
}

// Each node is built in a buffer of its own, starting at offset zero. Its inner alignment still
// holds in the parent because PutNode places children on four-byte boundaries.
std::vector<uint8_t> Node(const std::u16string& key, const std::vector<uint8_t>& value,
                          uint16_t valueLength, bool text,
                          const std::vector<std::vector<uint8_t>>& children = {}) {
  std::vector<uint8_t> out;
  PutNode(out, key, value, valueLength, text, children);
  return out;
}

// Language 0x0409 with code page 1200 makes 0x040904B0, the value whose hex text names a string
// table.
std::u16string HexKey(uint16_t language, uint16_t codePage) {
  const std::string hex = HexText((uint32_t(language) << 16) | codePage);
  return std::u16string(hex.begin(), hex.end());
}

struct TNodeView {
  uint16_t Length = 0, ValueLength = 0, Type = 0;
  std::u16string Key;
  uint32_t Value = 0, End = 0;  // offsets within the data: the value, the node's end
};

// Reads one node's header and key and checks that it ends within limit, its parent's end. Value is
// rounded up and can lie past End when the node has no value, so callers compare the two before
// reading. A length below 6 is refused, which also guarantees that loops over siblings move on.
TNodeView ReadNode(const std::vector<uint8_t>& d, uint32_t at, uint32_t limit) {
  if (uint64_t(at) + 6 > limit) Fail("damaged version information");
  TNodeView v;
  v.Length = GetU16(d.data() + at);
  v.ValueLength = GetU16(d.data() + at + 2);
  v.Type = GetU16(d.data() + at + 4);
  if (v.Length < 6 || uint64_t(at) + v.Length > limit) Fail("damaged version information");
  v.End = at + v.Length;
  uint32_t i = at + 6;
  for (;; i += 2) {
    if (i + 2 > v.End) Fail("damaged version information");
    const char16_t c = GetU16(d.data() + i);
    if (!c) break;
    v.Key += c;
  }
  v.Value = AlignUp(i + 2, 4);
  return v;
}

// The terminating zero is included, and the value length derived from this counts it too.
std::vector<uint8_t> Utf16Bytes(const std::string& utf8) {
  std::vector<uint8_t> out;
  for (char16_t c : Utf8ToUtf16(utf8) + u'\0') out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8));
  return out;
}

void PutVersion(uint8_t* p, const uint16_t (&n)[4]) {
  PutU32(p, (uint32_t(n[0]) << 16) | n[1]);
  PutU32(p + 4, (uint32_t(n[2]) << 16) | n[3]);
}

}  // namespace

std::vector<uint8_t> BuildVersionInfo(const TVersionInfo& info) {
  std::vector<uint8_t> fixed(52);
  PutU32(fixed.data(), 0xFEEF04BD);
  PutU32(fixed.data() + 4, 0x00010000);
  PutVersion(fixed.data() + 8, info.FileVersion);
  PutVersion(fixed.data() + 16, info.ProductVersion);
  PutU32(fixed.data() + 24, 0x3F);     // the flags mask
  PutU32(fixed.data() + 32, 0x40004);  // Windows NT, 32-bit Windows
  PutU32(fixed.data() + 36, 1);        // an application
  std::vector<std::vector<uint8_t>> strings;
  for (const auto& [key, value] : info.Strings) {
    const std::vector<uint8_t> text = Utf16Bytes(value);
    // A text value's length is counted in characters, hence the half; the binary nodes below give
    // theirs in bytes.
    strings.push_back(Node(Utf8ToUtf16(key), text, static_cast<uint16_t>(text.size() / 2), true));
  }
  const auto table = Node(HexKey(info.Language, info.CodePage), {}, 0, true, strings);
  const auto stringInfo = Node(u"StringFileInfo", {}, 0, true, {table});
  std::vector<uint8_t> translation(4);
  PutU16(translation.data(), info.Language);
  // The same language and code page as in the table's key: readers use this pair to find the
  // string table.
  PutU16(translation.data() + 2, info.CodePage);
  const auto var = Node(u"Translation", translation, 4, false);
  const auto varInfo = Node(u"VarFileInfo", {}, 0, true, {var});
  return Node(u"VS_VERSION_INFO", fixed, 52, false, {stringInfo, varInfo});
}

TVersionInfo ParseVersionInfo(const std::vector<uint8_t>& d) {
  TVersionInfo info;
  const TNodeView root = ReadNode(d, 0, static_cast<uint32_t>(d.size()));
  // The fixed block must lie inside the root node and start with its signature before any field of
  // it is read.
  if (root.Key != u"VS_VERSION_INFO" || root.ValueLength < 52 || root.Value + 52 > root.End ||
      GetU32(d.data() + root.Value) != 0xFEEF04BD)
    Fail("damaged version information");
  const uint8_t* fixed = d.data() + root.Value;
  for (int i = 0; i < 2; ++i) {
    uint16_t(&n)[4] = i ? info.ProductVersion : info.FileVersion;
    const uint32_t ms = GetU32(fixed + 8 + 8 * i), ls = GetU32(fixed + 12 + 8 * i);
    n[0] = uint16_t(ms >> 16), n[1] = uint16_t(ms), n[2] = uint16_t(ls >> 16), n[3] = uint16_t(ls);
  }
  // The children: StringFileInfo (its first table is read) and VarFileInfo.
  for (uint32_t at = AlignUp(root.Value + root.ValueLength, 4); at + 6 <= root.End;) {
    // Every child is checked against the root's end, and unknown ones are stepped over.
    // VarFileInfo is passed by too, as the language comes from the string table's key.
    const TNodeView child = ReadNode(d, at, root.End);
    if (child.Key == u"StringFileInfo" && child.Value + 6 <= child.End) {
      const TNodeView table = ReadNode(d, child.Value, child.End);
      const std::string key = Utf16ToUtf8(table.Key);
      if (key.size() == 8) {
        uint32_t code = 0;
        // Setting bit 0x20 makes letters lower case, so B and b both give 11. The upper half of
        // the result is the language, the lower half the code page.
        for (char c : key) code = code * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        info.Language = uint16_t(code >> 16), info.CodePage = uint16_t(code);
      }
      for (uint32_t s = table.Value; s + 6 <= table.End;) {
        const TNodeView entry = ReadNode(d, s, table.End);
        std::u16string value;
        // The text ends at its first zero or at the node's end; the stored value length is not
        // consulted.
        for (uint32_t i = entry.Value; i + 2 <= entry.End; i += 2) {
          const char16_t c = GetU16(d.data() + i);
          if (!c) break;
          value += c;
        }
        info.Strings.emplace_back(Utf16ToUtf8(entry.Key), Utf16ToUtf8(value));
        // A node's length leaves out the padding behind it, so the next sibling starts at the
        // rounded end.
        s = AlignUp(entry.End, 4);
      }
    }
    at = AlignUp(child.End, 4);
  }
  return info;
}

// Accepts one to four numbers of at most 65535 separated by dots and fills the rest with zeros:
// 1.2 gives 1, 2, 0, 0. Empty text, an empty part as in 1..2 and a fifth number are refused, and
// numbers is written only on success.
bool ParseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]) {
  uint16_t out[4] = {0, 0, 0, 0};
  int part = 0;
  uint32_t value = 0;
  bool digits = false;
  // Runs one step past the end, so that the last number is closed by the same branch as a dot.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (!digits || part == 4) return false;
      out[part++] = static_cast<uint16_t>(value);
      value = 0, digits = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + uint32_t(text[i] - '0');
      if (value > 0xFFFF) return false;
      digits = true;
    } else {
      return false;
    }
  }
  std::copy(out, out + 4, numbers);
  return true;
}

// --- Icons -----------------------------------------------------------------------------------

void ReplaceProgramIcon(std::vector<TResource>& resources, const std::vector<uint8_t>& ico) {
  const uint8_t* p = ico.data();
  if (ico.size() < 6 || GetU16(p) != 0 || GetU16(p + 2) != 1 || GetU16(p + 4) == 0)
    Fail("the icon file is not an .ico file");
  const uint16_t count = GetU16(p + 4);
  // The whole directory of 16-byte entries must be present; the images are checked one by one
  // below.
  if (6 + 16u * count > ico.size()) Fail("the icon file is cut short");

  // The group Explorer shows is the first one in the tree's order; its images are replaced.
  const TResource* group = nullptr;
  for (const TResource& r : resources)
    if (r.Type.Text.empty() && r.Type.Id == kResourceGroupIcon &&
        (!group || NameBefore(r.Name, group->Name)))
      group = &r;
  // Used when the program has no icon group yet: group 1 in US English.
  TResourceName groupName{1, {}};
  uint16_t language = 0x0409;
  std::vector<uint16_t> oldImages;
  if (group) {
    // Name and language are copied here because the erase below moves the list's elements and
    // leaves group pointing at something else.
    groupName = group->Name;
    language = group->Language;
    const auto& g = group->Data;
    // A group entry is 14 bytes with the image's number at offset 12. The loop stops at the data's
    // end if the count promises more entries.
    for (size_t i = 0; g.size() >= 6 && i < GetU16(g.data() + 4) && 6 + 14 * (i + 1) <= g.size(); ++i)
      oldImages.push_back(GetU16(g.data() + 6 + 14 * i + 12));
  }
  // The group goes in all its languages, as only type and name are compared, and so do the
  // numbered images it listed.
  std::erase_if(resources, [&](const TResource& r) {
    if (!r.Type.Text.empty()) return false;
    if (r.Type.Id == kResourceGroupIcon) return r.Name == groupName;
    return r.Type.Id == kResourceIcon && r.Name.Text.empty() &&
           std::find(oldImages.begin(), oldImages.end(), r.Name.Id) != oldImages.end();
  });
  // Numbered after the erase, so that freed numbers can serve again. With images 3 and 7 left, the
  // new ones start at 8.
  uint16_t nextId = 1;
  for (const TResource& r : resources)
    if (r.Type.Text.empty() && r.Type.Id == kResourceIcon && r.Name.Text.empty())
      nextId = std::max<uint16_t>(nextId, uint16_t(r.Name.Id + 1));

  TResource newGroup{{kResourceGroupIcon, {}}, groupName, language, 0, std::vector<uint8_t>(6 + 14 * count)};
  PutU16(newGroup.Data.data() + 2, 1);
  PutU16(newGroup.Data.data() + 4, count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    const uint32_t size = GetU32(e + 8), offset = GetU32(e + 12);
    // The offset is checked before it is subtracted, so the difference cannot wrap. Eight bytes
    // are the least that the signature test below reads.
    if (size < 8 || offset > ico.size() || size > ico.size() - offset)
      Fail("the icon file is cut short");
    const uint8_t* image = p + offset;
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = std::equal(kPng, kPng + 8, image);
    // 40 is the size field of a plain bitmap header, with which a bitmap image in an icon file
    // begins.
    if (!png && GetU32(image) != 40) Fail("an image of the icon file is neither PNG nor a bitmap");
    // The counter wraps to zero after 65535, the last number an image can have.
    if (nextId == 0) Fail("too many icon images");
    resources.push_back({{kResourceIcon, {}}, {nextId, {}}, language, 0,
                         std::vector<uint8_t>(image, image + size)});
    uint8_t* g = newGroup.Data.data() + 6 + 14 * i;
    // The .ico entry and the group entry agree in their first 12 bytes. After them the file has a
    // 32-bit offset and the group a 16-bit image number.
    std::copy(e, e + 12, g);  // width, height, colours, reserved, planes, bits, bytes
    PutU16(g + 12, nextId++);
  }
  // The place in the list does not matter, since BuildTree sorts it.
  resources.push_back(std::move(newGroup));
}

}  // namespace zut
