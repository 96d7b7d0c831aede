// The shortcut component: lists the program folders of the Start Menu, and writes the shell
// shortcuts of one program into its program folder, onto the desktop and into the Start Menu.
// Folders sit under the Windows directory in the fixed layout "\Start Menu\Programs\",
// "\Start Menu\" and "\Desktop\".
#pragma once

#include <string>
#include <vector>

#include "common/exceptions.h"

namespace zut {

// The shell-link service could not make a link object ("Cannot create a shell link object").
ZUT_DECLARE_EXCEPTION(EShellLinkError);

class TShortcuts {
 public:
  // Lists the Start Menu's program folders into FolderList.
  TShortcuts();

  std::string RunProgram;   // full path of the program the shortcut runs
  std::string Folder;       // the program folder; may hold backslashes for nested folders
  std::string ProgramName;  // the shortcut file is ProgramName + ".lnk"
  bool Desktop = false;     // a shortcut directly on the desktop too
  bool StartMenu = false;   // a shortcut directly in the Start Menu too
  bool FolderDesktop = false;
  bool FolderStartMenu = false;
  std::vector<std::string> FolderList;  // as found when the component was made
  std::string IconFile;                 // the file whose first icon the shortcut shows

  // Refills FolderList from the Start Menu's programs folder: visible folders and files other
  // than shortcuts, in directory order.
  void ScanFolders();
  // Writes the shortcut files the properties describe, creating program folders as needed.
  // Raises EShellLinkError when no link object can be made (nothing is written then); a folder
  // that cannot be made or a save that fails is not reported.
  void MakeShortcuts();
};

}  // namespace zut
