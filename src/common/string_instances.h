// The standard string's members in one place. In C++20 the standard library leaves out its own
// declaration that they are instantiated elsewhere, so every object file made its own copies and
// link-time optimisation kept one private copy per file, and the
// optimiser's clones of them (".isra", ".constprop") one per file too. The release programs'
// files see this declaration first (cmake/ReleaseOptions.cmake) and string_instances.cpp
// instantiates the members once; with one copy of each, those clones save room instead
// (-fno-ipa-sra -fno-ipa-cp, which kept them away, now cost room; docs/release-size.md).
#pragma once

#include <string>

extern template class std::basic_string<char>;
