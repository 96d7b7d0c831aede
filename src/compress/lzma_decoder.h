// The LZMA decoder: the public LZMA1 stream format (a range coder over adaptive bit
// probabilities, literals coded in the context of the previous byte, matches with four recent
// distances). One stream holds every entry of a solid archive: the decoder keeps its dictionary
// and coder state from one entry to the next and produces each entry's bytes on its own call,
// reading the entry's share of the stream through that entry's codec context.
//
// The stream begins with the five property bytes (lc, lp, pb packed into one, then the
// dictionary size, little-endian). An entry's share of the stream is exactly the bytes the
// decoder consumes while producing that entry (the coder takes a byte whenever its range falls
// below 2^24 after a bit), so the builder cuts the stream by running this decoder over it; the
// last entry's share also holds the coder's final bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/exceptions.h"
#include "compress/codec_context.h"

namespace zut {

// Stream damage that the decoder sees itself: bad property bytes, a distance before the start
// of the data or beyond the dictionary, an end marker inside the data.
ZUT_DECLARE_EXCEPTION(ELZMADataError);
// A dictionary larger than this decoder allows; raised before anything is allocated.
ZUT_DECLARE_EXCEPTION(ELZMADictionaryError);
inline constexpr char kMsgLZMAData[] = "Damaged LZMA data in archive!";
// The largest dictionary of a set made before revision 2 (one stream per archive), and of a
// revision-2 set (one stream for the whole payload). The probabilities of a revision-2 stream
// take at most 1.5 MiB (lc + lp at most 10), so that expanding needs the dictionary plus at most
// 2 MiB; the builder's streams need 28 KiB of them (lc 3, lp 0).
inline constexpr uint32_t kMaxLZMADictionary = 16u << 20;
inline constexpr uint32_t kMaxLZMADictionaryRevision2 = 64u << 20;
inline constexpr int kMaxLZMAContextBitsRevision2 = 10;
inline constexpr int kLZMAPropsSize = 5;
std::string LZMADictionaryMessage(uint32_t size, uint32_t limit = kMaxLZMADictionary);

class TLZMADecoder {
 public:
  // A stream asking for a dictionary over maxDictionary, or for more than maxContextBits of
  // literal context (lc + lp), is refused before anything is allocated.
  explicit TLZMADecoder(uint32_t maxDictionary = kMaxLZMADictionary, int maxContextBits = 12);
  ~TLZMADecoder();
  TLZMADecoder(const TLZMADecoder&) = delete;
  TLZMADecoder& operator=(const TLZMADecoder&) = delete;

  // Produces the next size bytes of the stream through ctx (the first call reads the properties
  // and allocates the dictionary). x86: the bytes are an x86-filtered entry, turned back here.
  // Returns early, with fewer bytes, when ctx reports the end of its input (an abort or a cut
  // stream); raises ELZMADataError or ELZMADictionaryError for damage it can see.
  void Expand(TCodecContext& ctx, int32_t size, bool x86);
  // Stream bytes consumed so far, the property bytes included.
  int64_t InputConsumed() const;

 private:
  struct TState;
  std::unique_ptr<TState> S;
};

}  // namespace zut
