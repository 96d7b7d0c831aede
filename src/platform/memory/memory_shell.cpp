// The virtual Windows' shell, restart and user questions: recorded launches and links, scripted
// answers.
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_state.h"
#include "common/text.h"

namespace zut {

// --- Shell ---

intptr_t TMemoryPlatform::ShellOpen(const std::string& file, const std::string& params,
                                    const std::string& directory, int showCmd) {
  // The launch is recorded even when ShellOpenResult stands for a refusal (32 or less).
  Launches.push_back({file, params, directory, showCmd});
  return ShellOpenResult;
}

namespace {

// Writes a small text file standing for the link and records the link under its full path.
class TMemoryShellLink : public TShellLinkWriter {
 public:
  // The link settings are copied but the platform is only referenced, so the writer must not
  // outlive it.
  TMemoryShellLink(TMemoryPlatform& os, const TShellLink& link) : Os(os), Link(link) {}
  // The file goes through OpenFile like any other, so a refused open or a short write makes the
  // save fail. Links and LinkSaves change only after the whole text is written.
  bool Save(const std::string& linkFile) override {
    std::string full = Os.ExpandFileName(linkFile);
    // Only the target goes into the file; ReadShellLink takes the full settings from Links.
    std::string text = "[Shell Link]\r\nTarget=" + Link.Path + "\r\n";
    auto s = Os.OpenFile(full, TFileAccess::faWrite, TFileShare::fsExclusive,
                         TFileDisposition::fdCreateAlways);
    if (!s || s->Write(text.data(), static_cast<int32_t>(text.size())) !=
                  static_cast<int32_t>(text.size()))
      return false;
    s.reset();
    // The map's keys are exact spellings, so an entry that differs only in a way SameText ignores
    // must go first, or one file would have two records. The loop must stop after the erase, which
    // invalidates the iterator.
    for (auto it = Os.Links.begin(); it != Os.Links.end(); ++it)
      if (SameText(it->first, full)) {
        Os.Links.erase(it);
        break;
      }
    Os.Links[full] = Link;
    Os.LinkSaves.push_back(full);
    return true;
  }

 private:
  TMemoryPlatform& Os;
  TShellLink Link;
};

}  // namespace

// Counts objects made, not files saved: one writer saved to three files adds one, and a failed
// request adds none.
std::unique_ptr<TShellLinkWriter> TMemoryPlatform::NewShellLink(const TShellLink& link) {
  if (ShellLinkFails) return nullptr;
  ++ShellLinkObjects;
  return std::make_unique<TMemoryShellLink>(*this, link);
}

// The file itself must still exist, so a record left in Links after a deletion is not reported. On
// false, link is untouched.
bool TMemoryPlatform::ReadShellLink(const std::string& linkFile, TShellLink& link) {
  std::string full = ExpandFileName(linkFile);
  if (!FileExists(full)) return false;
  for (const auto& [name, l] : Links)
    if (SameText(name, full)) {
      link = l;
      return true;
    }
  return false;
}

// The attempt is logged before it is judged, so refused ones appear in RestartLog too.
// EnabledPrivileges changes only on success.
bool TMemoryPlatform::SetTokenPrivilege(const std::string& privilegeName, bool enable) {
  RestartLog.push_back("privilege " + privilegeName + (enable ? " on" : " off"));
  if (!KnownPrivileges.count(privilegeName) || !AdjustPrivilegeResult) return false;
  if (enable)
    EnabledPrivileges.insert(privilegeName);
  else
    EnabledPrivileges.erase(privilegeName);
  return true;
}

bool TMemoryPlatform::ExitWindows(uint32_t mode) {
  RestartLog.push_back("exit " + DecimalText(mode));
  ExitWindowsCalls.push_back(mode);
  return ExitWindowsResult;
}

// --- Questions ---

void TMemoryPlatform::ExpectMessage(const std::string& text, int answer) {
  // Caption and Flags stay unset, which makes MessageBox skip both comparisons.
  TQuestion q;
  q.Text = text;
  q.Answer = answer;
  Script.push_back(q);
}

void TMemoryPlatform::ExpectMessage(const std::string& text, const std::string& caption,
                                    uint32_t flags, int answer) {
  // Here caption and flags must match exactly, icon bits included, not just the buttons.
  TQuestion q;
  q.Text = text;
  q.Caption = caption;
  q.Flags = flags;
  q.Answer = answer;
  Script.push_back(q);
}

void TMemoryPlatform::ExpectInput(const std::string& prompt, bool ok, const std::string& value) {
  TQuestion q;
  q.Input = true;
  q.Text = prompt;
  q.InputOk = ok;
  q.InputValue = value;
  Script.push_back(q);
}

// Always throws, and its callers depend on that: they go on to use Script.front(). The question is
// also kept in Unexpected, so it stays visible if the exception is caught on the way. The script
// is not advanced.
void TMemoryPlatform::Unasked(const std::string& what) {
  std::string expected = Script.empty() ? "nothing" : "\"" + Script.front().Text + "\"";
  std::string message = "unexpected question " + what + " (expected " + expected + ")";
  Unexpected.push_back(what);
  throw EUnexpectedQuestion(message);
}

// Unattended runs get SafeAnswer and leave the script alone. Otherwise the question must match the
// front of the script, so questions are expected strictly in order. AnswerUnexpected is consulted
// only once the script is empty; a mismatch with a waiting entry still throws.
int TMemoryPlatform::MessageBox(const std::string& text, const std::string& caption,
                                uint32_t flags) {
  std::string what = caption + ": " + text;
  Asked.push_back(what);
  if (Unattended) {
    if (OnQuestion) OnQuestion(text, SafeAnswer(flags));
    return SafeAnswer(flags);
  }
  if (Script.empty() && AnswerUnexpected) return AnswerUnexpected(text);
  if (Script.empty()) Unasked(what);
  const TQuestion& q = Script.front();
  if (q.Input || q.Text != text || (q.Caption && *q.Caption != caption) ||
      (q.Flags && *q.Flags != flags))
    Unasked(what + " [flags " + DecimalText(flags) + "]");
  // q refers into Script, so the answer is copied before the erase. The entry is gone before
  // OnQuestion runs, so a question asked from that handler meets the next one.
  int answer = q.Answer;
  Script.erase(Script.begin());
  if (OnQuestion) OnQuestion(text, answer);
  return answer;
}

bool TMemoryPlatform::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string& value) {
  std::string what = caption + ": " + prompt;
  Asked.push_back(what);
  if (Unattended) {
    if (OnQuestion) OnQuestion(what, idCancel);
    return false;
  }
  // Emptiness is tested first because front() on an empty script is undefined. A scripted message
  // box does not satisfy an input box, even with the same text.
  if (Script.empty() || !Script.front().Input || Script.front().Text != prompt) Unasked(what);
  TQuestion q = Script.front();
  Script.erase(Script.begin());
  // On a cancelled box the caller's value keeps what it held.
  if (q.InputOk) value = q.InputValue;
  return q.InputOk;
}

int TMemoryPlatform::SetScreenCursor(int cursor) {
  int previous = Cursor;
  Cursor = cursor;
  return previous;
}

void TMemoryPlatform::ProcessMessages() {
  // Counted before the handler runs, so the handler sees a count that includes this call.
  ++ProcessMessagesCount;
  if (OnProcessMessages) OnProcessMessages();
}

void TMemoryPlatform::YieldTimeSlice() { ++YieldCount; }

}  // namespace zut
