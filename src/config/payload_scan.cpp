#include "config/payload_scan.h"

#include <algorithm>

#include "common/entry_name.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

namespace {

// rel: the folder as a template names it (the payload folder's name first); below: the folder
// relative to the payload folder, as revision-2 names start ("" for the payload folder).
void WalkPayload(const std::string& dir, const std::string& rel, const std::string& below,
                 TPayload& out, int depth) {
  if (depth > 64) {
    out.Problems.push_back({true, 0, "folders nested too deeply", dir});
    return;
  }
  auto entries = Platform().FindFiles(JoinPath(dir, "*"));
  std::sort(entries.begin(), entries.end(), [](const TFindData& a, const TFindData& b) {
    return UpperCase(a.Name) < UpperCase(b.Name);
  });
  TPayloadFolder folder;
  folder.Template = rel + "\\*.*";
  std::vector<std::string> subdirs;
  for (const auto& e : entries) {
    if (e.Name == "." || e.Name == "..") continue;
    const std::string path = JoinPath(dir, e.Name);
    // Every part of a set's names follows the entry-name rules, which readers check.
    if (const char* problem = NamePartProblem(e.Name)) {
      out.Problems.push_back({true, 0,
                              "name not usable on Windows or in a scan list: \"" + rel + "\\" +
                                  e.Name + "\" (" + problem + ")",
                              path});
      continue;
    }
    if (e.Attributes & faDirectory) {
      subdirs.push_back(e.Name);
      continue;
    }
    if (e.Size > 0x7FFFFFFF) {
      out.Problems.push_back({true, 0, "file over 2 GiB: " + rel + "\\" + e.Name, path});
      continue;
    }
    folder.Files.push_back({path, e.Name, below + e.Name, e.Size});
  }
  // The installer stops an archive once the sizes of its entries reach the archive's total, so
  // an empty file behind the last byte would never be created: empty files go first, and a
  // folder of empty files alone cannot be an archive of its own (revision 1).
  std::stable_partition(folder.Files.begin(), folder.Files.end(),
                        [](const TPayloadFile& f) { return f.Size == 0; });
  if (!folder.Files.empty() && folder.Files.back().Size == 0) out.FitsRevision1 = false;
  if (!folder.Files.empty()) out.Folders.push_back(std::move(folder));
  for (const auto& s : subdirs)
    WalkPayload(JoinPath(dir, s), rel + "\\" + s, below + s + "\\", out, depth + 1);
}

}  // namespace

TPayload ScanPayload(const std::string& payloadDir) {
  TPayload p;
  p.Root = ExtractFileName(ExcludeTrailingBackslash(Platform().ExpandFileName(payloadDir)));
  if (p.Root.empty()) p.Root = "payload";
  WalkPayload(payloadDir, p.Root, "", p, 0);
  // A set before revision 2 expands every file into one folder: there bare names must differ.
  bool anyData = false;
  for (const auto& f : p.Folders)
    for (const auto& file : f.Files) {
      auto& paths = p.ByName[UpperCase(file.Name)];
      paths.push_back(file.Relative);
      if (paths.size() > 1) p.FitsRevision1 = false;
      for (unsigned char c : file.Relative)
        if (c < 0x20 || c > 0x7E) p.FitsRevision1 = false;
      p.Names.insert(UpperCase(file.Name));
      p.Paths.insert(UpperCase(file.Relative));
      anyData = anyData || file.Size > 0;
    }
  if (p.Folders.empty())
    p.Problems.push_back({true, 0, "the payload folder holds no files", payloadDir});
  else if (!anyData)
    p.Problems.push_back(
        {true, 0, "the payload holds only empty files, which the installer would not create",
         payloadDir});
  return p;
}

std::string LicencePageNote(const TPayload& payload) {
  return payload.Paths.count("LICENSE.TXT")
             ? "Licence page: the wizard shows license.txt of the payload, to be accepted"
             : "Licence page: none; a license.txt at the top of the payload is shown for the user "
               "to accept";
}

}  // namespace zut
