#include "common/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interop/interop_tools.h"

using namespace zut;

namespace {

std::string Digest(const std::string& text) {
  return Sha256Text(Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// What sha256sum prints for a file, or empty when it cannot be run.
std::string ToolDigest(const std::string& path) {
  FILE* pipe = popen(("sha256sum " + interop::Quote(path)).c_str(), "r");
  if (!pipe) return "";
  char line[65] = {};
  const size_t got = fread(line, 1, 64, pipe);
  pclose(pipe);
  return got == 64 ? std::string(line, 64) : "";
}

}  // namespace

// The examples of the standard and the long message of its test suite.
TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digest(c.message), c.digest) << c.message.size();
}

// Pieces of every size give the digest of the whole.
TEST(Sha256, PiecesMakeTheWhole) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
  const std::string whole = Digest(text);
  for (size_t piece : {1, 3, 55, 56, 63, 64, 65, 127, 200}) {
    TSha256 h;
    for (size_t at = 0; at < text.size(); at += piece)
      h.Update(reinterpret_cast<const uint8_t*>(text.data()) + at,
               std::min(piece, text.size() - at));
    EXPECT_EQ(Sha256Text(h.Final()), whole) << piece;
  }
}

// Lengths around the padding's edges (one block or two for the length) and a file of several
// blocks with every byte value, as the system's own tool hashes them.
TEST(Sha256, AgreesWithSha256sum) {
  interop::TScratchDir dir;
  ASSERT_FALSE(dir.Path.empty());
  std::vector<size_t> lengths = {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 128, 100000};
  for (size_t length : lengths) {
    interop::Bytes data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 131 + length);
    const std::string path = (dir.Path / ("f" + std::to_string(length))).string();
    interop::WriteFile(path, data);
    const std::string expected = ToolDigest(path);
    if (expected.empty()) GTEST_SKIP() << "sha256sum cannot be run here";
    EXPECT_EQ(Sha256Text(Sha256(data.data(), data.size())), expected) << length;
  }
}
