#include "tools/zutset/code_signing.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zut::tool {

namespace {

struct TRun {
  bool Started = false;
  int Status = -1;
  std::string Output;  // standard output and error together
};

// Runs a program found on PATH with these arguments (no shell between), its output collected.
TRun Run(const std::vector<std::string>& args) {
  TRun r;
  std::string pattern = (std::filesystem::temp_directory_path() / "zutset-sign.XXXXXX").string();
  char* name = pattern.data();
  const int fd = ::mkstemp(name);
  if (fd < 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    r.Started = true;
    while (::waitpid(pid, &r.Status, 0) < 0) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fd);
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  r.Output = text.str();
  ::unlink(name);
  return r;
}

bool Succeeded(const TRun& r) { return r.Started && WIFEXITED(r.Status) && WEXITSTATUS(r.Status) == 0; }

// The text after "key" on the first line holding it, trimmed.
std::string ValueAfter(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  const size_t end = text.find('\n', start);
  std::string v = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!v.empty() && (v.front() == ' ' || v.front() == ':')) v.erase(v.begin());
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
  return v;
}

// osslsigncode's last lines say what went wrong; its first ones only what it was given.
std::string Reason(const std::string& output) {
  std::string lines, line;
  std::istringstream in(output);
  while (std::getline(in, line))
    if (!line.empty()) lines = line;
  return lines.empty() ? "no message" : lines;
}

}  // namespace

void SignProgram(const TSignRequest& q) {
  const std::string signedCopy = q.Program + ".signed";
  std::vector<std::string> args = {"osslsigncode", "sign", "-pkcs12", q.Certificate, "-h", "sha256"};
  if (!q.PasswordFile.empty()) args.insert(args.end(), {"-readpass", q.PasswordFile});
  if (!q.Description.empty()) args.insert(args.end(), {"-n", q.Description});
  if (!q.Url.empty()) args.insert(args.end(), {"-i", q.Url});
  if (!q.TimestampUrl.empty()) args.insert(args.end(), {"-ts", q.TimestampUrl});
  args.insert(args.end(), {"-in", q.Program, "-out", signedCopy});
  const TRun r = Run(args);
  if (!r.Started)
    throw std::runtime_error("cannot sign: osslsigncode is not installed (Debian's osslsigncode package)");
  if (!Succeeded(r)) {
    ::unlink(signedCopy.c_str());
    throw std::runtime_error("osslsigncode could not sign " + q.Program + ": " + Reason(r.Output));
  }
  if (std::rename(signedCopy.c_str(), q.Program.c_str()) != 0) {
    ::unlink(signedCopy.c_str());
    throw std::runtime_error("cannot replace " + q.Program + " by its signed copy");
  }
}

TSignatureCheck CheckSignature(const std::string& program) {
  TSignatureCheck c;
  // Whether Windows trusts the signer is Windows' matter (the chain is checked against this
  // machine's authorities, which an author's own test certificate is not among); what is checked
  // here is that the signature covers this file as it is.
  const TRun r = Run({"osslsigncode", "verify", "-in", program});
  c.Tool = r.Started;
  if (!r.Started) return c;
  c.Signed = r.Output.find("Current message digest") != std::string::npos;
  if (!c.Signed) return c;
  const std::string stored = ValueAfter(r.Output, "Current message digest");
  const std::string computed = ValueAfter(r.Output, "Calculated message digest");
  c.DigestMatches = !stored.empty() && computed.rfind(stored, 0) == 0 &&
                    computed.find("MISMATCH") == std::string::npos;
  const size_t signer = r.Output.find("Signer's certificate");
  c.Signer = ValueAfter(r.Output, "Subject", signer == std::string::npos ? 0 : signer);
  return c;
}

long long SignatureRoom(const std::string& certificate) {
  struct stat s = {};
  const long long file = ::stat(certificate.c_str(), &s) == 0 ? s.st_size : 0;
  return file + 8192;
}

}  // namespace zut::tool
