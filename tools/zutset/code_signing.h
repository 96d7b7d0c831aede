// Authenticode signatures of the setup program, made and checked by osslsigncode (found on PATH;
// Debian's package): the signature on install.exe covers the set's digests inside it.
#pragma once

#include <string>

namespace zut::tool {

struct TSignRequest {
  std::string Program;       // host path, signed in place
  std::string Certificate;   // PKCS#12 file with the certificate and its private key
  std::string PasswordFile;  // the key's password, read by osslsigncode itself; empty: none
  std::string Description;   // the product's name, shown by Windows' prompts
  std::string Url;           // optional: where the product is described
  std::string TimestampUrl;  // optional: an RFC 3161 time-stamp authority
};

// Signs with SHA-256; a failure throws with osslsigncode's own words (never the password,
// which only travels in its file).
void SignProgram(const TSignRequest& request);

struct TSignatureCheck {
  bool Tool = false;     // osslsigncode was found
  bool Signed = false;
  bool DigestMatches = false;  // the signed digest is the file's
  std::string Signer;    // the signing certificate's subject
};
TSignatureCheck CheckSignature(const std::string& program);

// The room a signature made with this certificate takes, generously: the certificate file's
// size plus the signature's own structures.
long long SignatureRoom(const std::string& certificate);

}  // namespace zut::tool
