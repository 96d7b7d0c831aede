// Scripted end-to-end runs (see the .cpp for the script language).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts exe and carries out the script; logs to logFile. 0 when every step succeeded.
int RunScript(const std::string& exe, const std::string& scriptFile, const std::string& logFile);
