// Writes a name over another in a built segment set, the segment check record following, as a
// hostile writer would: the sets the end-to-end tests must see refused.
//
//   zut_patch_set_names SET FROM TO   FROM and TO of one length; exits 1 when FROM is not found
#include <cstdio>
#include <string>

#include "support/set_patch.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]).size() != std::string(argv[3]).size()) {
    std::fprintf(stderr, "usage: zut_patch_set_names SET FROM TO (FROM and TO of one length)\n");
    return 2;
  }
  const int n = zut::testing_support::PatchSetNames(argv[1], argv[2], argv[3]);
  std::printf("%d occurrence(s) of %s replaced\n", n, argv[2]);
  return n ? 0 : 1;
}
