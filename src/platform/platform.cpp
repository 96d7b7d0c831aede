/*
 * Holds the process's one current backend and the helpers built on its virtual calls. A
 * TPlatformScope installs a backend and its destructor restores the one before, so scopes must end
 * in reverse order. Platform() aborts when none is installed.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

namespace zut {

static TPlatform* gPlatform = nullptr;

TPlatform& Platform() {
  if (!gPlatform) {
    std::fputs("internal error: no platform backend installed\n", stderr);
    std::abort();
  }
  return *gPlatform;
}

TPlatformScope::TPlatformScope(TPlatform& p) : Previous(gPlatform) { gPlatform = &p; }
TPlatformScope::~TPlatformScope() { gPlatform = Previous; }

bool TPlatform::FileExists(const std::string& path) {
  uint32_t a = GetFileAttributes(path);
  return a != faInvalid && (a & faDirectory) == 0;
}

bool TPlatform::DirectoryExists(const std::string& path) {
  uint32_t a = GetFileAttributes(path);
  return a != faInvalid && (a & faDirectory) != 0;
}

int SafeAnswer(uint32_t flags) {
  switch (flags & mbButtonsMask) {
    case mbOK: return idOK;
    case mbAbortRetryIgnore: return idAbort;
    // mbNoAbort (0xF) fills the whole button mask and must answer No, not the default's Cancel.
    case mbYesNo: case mbNoAbort: return idNo;
    default: return idCancel;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}

const char* AnswerName(int answer) {
  // Indexed by the id values, so the order must follow idOK = 1 to idNo = 7.
  static const char* const names[] = {"none",   "OK",  "Cancel", "Abort",
                                      "Retry", "Ignore", "Yes",  "No"};
  return answer >= 0 && answer <= idNo ? names[answer] : "none";
}

std::vector<TFindData> TPlatform::FindMatching(const std::string& pattern, uint32_t attrMask) {
  constexpr uint32_t kSpecial = faHidden | faSysFile | faVolumeID | faDirectory;
  std::vector<TFindData> r;
  for (auto& f : FindFiles(pattern))
    if ((f.Attributes & kSpecial & ~attrMask) == 0) r.push_back(std::move(f));
  return r;
}

}  // namespace zut
