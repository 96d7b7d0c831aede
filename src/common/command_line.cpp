#include "common/command_line.h"

#include "common/text.h"

namespace zut {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One word from pos: up to the next blank outside quotes, the quotes dropped.
std::string NextWord(std::string_view line, size_t& pos) {
  std::string word;
  bool quoted = false;
  for (; pos < line.size() && (quoted || !IsBlank(line[pos])); ++pos)
    if (line[pos] == '"')
      quoted = !quoted;
    else
      word += line[pos];
  return word;
}

// The name of a switch word and its value: "/LOG=x" gives "LOG" and "x"; hasValue tells
// "/LOG=" from "/LOG".
void SplitSwitch(const std::string& word, std::string& name, std::string& value, bool& hasValue) {
  const size_t equals = word.find('=');
  hasValue = equals != std::string::npos;
  name = UpperCase(word.substr(1, hasValue ? equals - 1 : std::string::npos));
  value = hasValue ? word.substr(equals + 1) : std::string();
}

}  // namespace

TCommandLine ParseCommandLine(std::string_view arguments, uint32_t accepted) {
  TCommandLine line;
  auto fail = [&line](const std::string& message) {
    if (line.Error.empty()) line.Error = message;
  };
  size_t pos = 0;
  while (true) {
    while (pos < arguments.size() && IsBlank(arguments[pos])) ++pos;
    if (pos >= arguments.size()) break;
    const size_t start = pos;
    // A switch may be quoted as a whole ("/LOG=C:\my log.txt").
    const size_t lead = arguments[pos] == '"' ? pos + 1 : pos;
    const bool isSwitch =
        lead < arguments.size() && (arguments[lead] == '/' || arguments[lead] == '-');
    // "/D=" takes the rest of the line; a folder name holds no quotes, so any are dropped.
    if (isSwitch && (accepted & swInstallFolder) && lead + 3 <= arguments.size() &&
        UpCaseChar(arguments[lead + 1]) == 'D' && arguments[lead + 2] == '=') {
      for (char c : Trimmed(arguments.substr(lead + 3)))
        if (c != '"') line.InstallFolder += c;
      line.InstallFolder = std::string(Trimmed(line.InstallFolder));
      if (line.InstallFolder.empty()) fail("/D= needs a folder");
      break;
    }
    const std::string word = NextWord(arguments, pos);
    if (!isSwitch) {
      if (accepted & swTrailingText) {
        line.TrailingText = std::string(Trimmed(arguments.substr(start)));
        break;
      }
      fail("Unknown argument: " + word);
      continue;
    }
    std::string name, value;
    bool hasValue = false;
    SplitSwitch(word, name, value, hasValue);
    if (name == "S" && !hasValue && (accepted & swSilent)) {
      line.Silent = true;
    } else if (name == "NORESTART" && !hasValue && (accepted & swNoRestart)) {
      line.NoRestart = true;
    } else if (name == "?" && !hasValue && (accepted & swHelp)) {
      line.Help = true;
    } else if (name == "LOG" && hasValue && (accepted & swLog)) {
      if (value.empty())
        fail("/LOG= needs a file");
      else
        line.LogFile = value;
    } else {
      fail("Unknown switch: " + word);
    }
  }
  return line;
}

}  // namespace zut
