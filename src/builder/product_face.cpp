/*
 * Reads the product's values from configuration text and writes them, or a named data record, into
 * a program image held in memory. Both stamping paths take the whole resource list out of the
 * image, change it and hand it back to WriteResources, so a later stamp builds on the result of an
 * earlier one. ProductFaceOf leaves Icon empty and gives out just the path; with an empty Icon,
 * StampProductFace skips the icon step.
 */
#include "builder/product_face.h"

#include <algorithm>

#include "builder/pe_resources.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

constexpr char kMain[] = "Setup - Main";
// The header a configuration without one shows.
constexpr char kDefaultHeader[] = "ZUT - Tarrow 32Bit";

bool IsVersionResource(const TResource& r) {
  return r.Type.Text.empty() && r.Type.Id == kResourceVersion;
}

}  // namespace

TProductFace ProductFaceOf(const std::string& configText, std::string& iconPath) {
  // A byte-order mark would hide the first section from the profile rules.
  const std::string_view text(configText);
  const TProfileText cfg(text.substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
  TProductFace face;
  if (!cfg.GetString(kMain, "Header", face.Header)) face.Header = kDefaultHeader;
  cfg.GetString(kMain, "Version", face.Version);
  cfg.GetString(kMain, "Publisher", face.Publisher);
  iconPath.clear();
  cfg.GetString(kMain, "Setup Icon", iconPath);
  return face;
}

void StampSetRecord(std::vector<uint8_t>& program, const char16_t* name,
                    const std::vector<uint8_t>& record) {
  std::vector<TResource> resources = ReadResources(program);
  const TResourceName named{0, name};
  // Language is not compared, so copies of the record in several languages all go and one remains.
  std::erase_if(resources, [&](const TResource& r) {
    return r.Type.Text.empty() && r.Type.Id == kResourceData && r.Name == named;
  });
  resources.push_back({{kResourceData, {}}, named, 0, 0, record});
  WriteResources(program, resources);
}

void StampConfigDigest(std::vector<uint8_t>& program, const TSha256Digest& digest) {
  StampSetRecord(program, kConfigDigestResource, {digest.begin(), digest.end()});
}

void StampProductFace(std::vector<uint8_t>& program, const TProductFace& face) {
  std::vector<TResource> resources = ReadResources(program);
  auto old = std::find_if(resources.begin(), resources.end(), IsVersionResource);
  TVersionInfo info = old != resources.end() ? ParseVersionInfo(old->Data) : TVersionInfo{};
  // A copy, not a reference: erase_if below invalidates old, and the new resource goes back under
  // the same name and language.
  const TResource place = old != resources.end()
                              ? *old
                              : TResource{{kResourceVersion, {}}, {1, {}}, 0x0409, 0, {}};
  std::erase_if(resources, IsVersionResource);

  info.Set("ProductName", face.Header);
  info.Set("FileDescription", face.Header + " Setup");
  if (!face.Version.empty()) {
    info.Set("ProductVersion", face.Version);
    uint16_t numbers[4];
    // A text such as "2.1 beta" changes the ProductVersion string alone; the numeric versions and
    // FileVersion then stay as they were in info.
    if (ParseVersionNumbers(face.Version, numbers)) {
      std::copy(numbers, numbers + 4, info.ProductVersion);
      std::copy(numbers, numbers + 4, info.FileVersion);
      info.Set("FileVersion", face.Version);
    }
  }
  if (!face.Publisher.empty()) info.Set("CompanyName", face.Publisher);
  resources.push_back({place.Type, place.Name, place.Language, place.CodePage, BuildVersionInfo(info)});
  if (!face.Icon.empty()) ReplaceProgramIcon(resources, face.Icon);
  WriteResources(program, resources);
}

}  // namespace zut
