// Listing and expanding an arbitrary archive file on the virtual machine. The disk is small, so
// entries claiming huge sizes end in EInsufficientDiskSpace instead of long decodes; every
// failure must be one of the engine's or platform's own exceptions, and no file may stay open.
// Whatever the names say, no file is written outside the target folder, and an archive expanded
// without an exception holds only names that pass the rules of common/entry_name.h.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/entry_name.h"
#include "common/text.h"
#include "compress/compress.h"
#include "platform/memory/memory_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zut::TMemoryPlatform os;
  zut::TPlatformScope scope(os);
  os.SetDiskFree('C', 1 << 20);
  os.AddFile("C:\\a.arc", std::vector<uint8_t>(data, data + size));
  zut::TCompress engine;
  engine.SetTargetPath("C:\\out");
  engine.MakeDirectories = true;
  engine.CheckSpaceBeforeExpand = true;
  engine.Key = (size & 1) ? 0x0BADF00D : 0;
  // Lower-case codes are accepted as custom methods, copied through by the handler.
  engine.OnRecognize = [](const std::string& id, bool& ok) { ok = !id.empty() && id[0] >= 'a'; };
  engine.OnExpand = [](zut::TStream& dest, zut::TStream& source, int32_t srcSize, int32_t,
                       const std::string&, int32_t& checksum) {
    if (srcSize > 0 && srcSize < (1 << 20)) dest.CopyFrom(source, srcSize);
    checksum = 0;
  };
  int progressCalls = 0;
  engine.OnShowProgress = [&](int32_t& p) {
    if (p < 0 || p > 100) std::abort();
    if (++progressCalls % 7 == 0) p = -1;
  };
  int checks = 0;
  engine.OnCheckFile = [&](std::string& path, zut::TCProcessMode) {
    // Now and then skip or stop, as a caller may.
    ++checks;
    if (checks % 5 == 3) path.clear();
    if (checks % 11 == 10) path.assign(1, '*');
  };
  zut::TStringList list, names;
  bool expanded = false;
  try {
    engine.ListArchive("C:\\a.arc", list);
    names.AssignTexts(list);
    engine.ExpandArchive("C:\\a.arc", (size & 2) ? &list : nullptr);
    expanded = true;
  } catch (const zut::Exception&) {
  }
  if (os.OpenHandleCount("C:\\a.arc") != 0) std::abort();
  for (const auto& path : os.ListTree("C:\\"))
    if (path != "C:\\a.arc" && zut::UpperCase(path).rfind("C:\\OUT\\", 0) != 0) std::abort();
  if (expanded)
    for (int i = 0; i < names.Count(); ++i)
      if (zut::EntryNameProblem(names[i])) std::abort();
  return 0;
}
