// The compression methods, one row each: the ordinal an entry header stores, the code an archive
// header carries, the name the tools show and take, and how the engine decodes it. The engine,
// the builder (whose encoders are registered by the same ordinals) and zutset read this table;
// nothing else switches on the method.
#pragma once

#include <cstdint>
#include <string>

#include "compress/archive_format.h"
#include "compress/codec_context.h"

namespace zut {

struct TMethodInfo {
  TCompressionMethod Method;
  const char* Code;    // the archive code; the methods of one solid stream share it
  const char* Name;    // as zutset shows it (list, test) and takes it (--method, lower-case)
  // The codec of a method decoded entry by entry; nullptr for stored, custom and solid entries.
  void (*Expand)(TCodecContext& ctx, int32_t ExpandedSize);
  bool Solid;          // the entries of an archive form one LZMA stream, decoded in order
  bool X86;            // the entry's bytes went through the x86 branch filter before coding
  bool Selectable;     // a method zutset build offers
};

// The row of an ordinal; nullptr for bytes that select no decoder.
const TMethodInfo* FindMethod(TCompressionMethod m);
// The row whose Name matches, ignoring case; nullptr when none does.
const TMethodInfo* FindMethodByName(const std::string& name);
// Every row, in ordinal order, and their count.
const TMethodInfo* MethodTable();
int MethodCount();

}  // namespace zut
