#include "common/canonical_path.h"

#include <gtest/gtest.h>

#include <string>

using namespace zut;

// Every spelling Windows would read as another path comes out as that path, or as none.
TEST(CanonicalPath, Table) {
  struct Case {
    const char* path;
    const char* canonical;  // empty: no canonical form
  };
  const Case cases[] = {
      {"C:\\App\\readme.txt", "C:\\App\\readme.txt"},
      {"c:\\App\\\\docs\\\\", "c:\\App\\docs"},                 // runs of separators, trailing one
      {"C:/App/docs/manual.txt", "C:\\App\\docs\\manual.txt"},  // "/" is a separator
      {"C:\\App/..\\victim.txt", "C:\\victim.txt"},
      {"C:\\App\\.\\docs\\..\\..\\..\\..\\x", "C:\\x"},  // ".." never climbs above the root
      {"C:\\App\\../victim/precious.txt", "C:\\victim\\precious.txt"},
      {"C:\\", "C:\\"},
      {"C:\\..", "C:\\"},
      {"\\\\server\\share\\App\\x", "\\\\server\\share\\App\\x"},
      {"//server/share/App/../../x", "\\\\server\\share\\x"},  // nor above a share
      {"\\\\server\\share", "\\\\server\\share"},
      {"C:\\App\\ lead", "C:\\App\\ lead"},
      // No full path.
      {"", ""},
      {"readme.txt", ""},
      {"\\App\\readme.txt", ""},
      {"C:App\\readme.txt", ""},  // relative to the current folder of drive C:
      {"C:", ""},
      {"1:\\x", ""},
      {"\\\\server", ""},
      {"\\\\server\\..\\x", ""},
      {"\\\\\\server\\share", ""},
      // Device forms.
      {"\\\\?\\C:\\App\\x", ""},
      {"\\\\.\\C:\\App\\x", ""},
      // Parts that Windows reads otherwise than they stand.
      {"C:\\App\\readme.txt.", ""},
      {"C:\\App.\\x", ""},
      {"C:\\App\\...\\x", ""},
      {"C:\\App\\x \\y", ""},
      {"C:\\App\\x:stream", ""},
      {"C:\\App\\*.*", ""},
      {"C:\\App\\a?b", ""},
      {"C:\\App\\a\tb", ""},
      {"C:\\App\\a|b", ""},
      {"C:\\App\\con.txt", ""},
      {"\\\\server\\nul\\x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalPath(c.path), c.canonical) << c.path;
}

TEST(CanonicalPath, InsideAFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\App\\x", "C:\\App", true},
      {"c:\\app\\DOCS\\x", "C:\\App", true},  // names compare without regard to case
      {"C:\\App", "C:\\App", false},          // the folder itself is not inside it
      {"C:\\Apple\\x", "C:\\App", false},
      {"C:\\Ap", "C:\\App", false},
      {"D:\\App\\x", "C:\\App", false},
      {"C:\\x", "C:\\", true},
      {"C:\\", "C:\\", false},
      {"\\\\server\\share\\x", "\\\\server\\share", true},
      {"\\\\server\\shared\\x", "\\\\server\\share", false},
      {"C:\\App\\x", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathIsInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
