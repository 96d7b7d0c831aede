/*
 * Emits the string members that the header's extern template declaration leaves to the linker.
 */
#include "common/string_instances.h"

template class std::basic_string<char>;
