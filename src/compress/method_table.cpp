#include "compress/method_table.h"

#include "common/text.h"

namespace zut {

namespace {

void ExpandRLESized(TCodecContext& ctx, int32_t) { ExpandRLE(ctx); }

// LH7 came after the others: sets that use it need an installer that knows it, and older ones
// refuse its archives by their code before writing anything. The same holds for LZMA (ordinals
// 6 and 7, code "LZM"), which older installers refuse by code and by ordinal.
const TMethodInfo kMethods[] = {
    {TCompressionMethod::coNone, "NON", "none", nullptr, false, false, true},
    {TCompressionMethod::coRLE, "RLE", "rle", ExpandRLESized, false, false, true},
    {TCompressionMethod::coLZH, "LZH", "lzh", ExpandLZH, false, false, true},
    {TCompressionMethod::coCustom, "CUS", "cus", nullptr, false, false, false},
    {TCompressionMethod::coLZH5, "LH5", "lh5", ExpandLH5, false, false, true},
    {TCompressionMethod::coLZH7, "LH7", "lh7", ExpandLH7, false, false, true},
    {TCompressionMethod::coLZMA, "LZM", "lzma", nullptr, true, false, true},
    {TCompressionMethod::coLZMAX86, "LZM", "lzma+x86", nullptr, true, true, false},
};
constexpr int kCount = static_cast<int>(sizeof kMethods / sizeof kMethods[0]);

}  // namespace

const TMethodInfo* FindMethod(TCompressionMethod m) {
  const auto i = static_cast<int>(m);
  return i < kCount ? &kMethods[i] : nullptr;
}

const TMethodInfo* FindMethodByName(const std::string& name) {
  for (const auto& row : kMethods)
    if (SameText(name, row.Name)) return &row;
  return nullptr;
}

const TMethodInfo* MethodTable() { return kMethods; }
int MethodCount() { return kCount; }

}  // namespace zut
