// The order of a list by a comparison the caller gives: the program's one sort, so that each
// list does not bring its own copy of the sorting code.
#pragma once

#include <cstddef>
#include <vector>

#include "common/event.h"

namespace zut {

// The indexes 0..count-1 in the order `less` (a strict weak order on indexes) puts them.
std::vector<size_t> SortedOrder(size_t count, const TEvent<bool(size_t, size_t)>& less);

}  // namespace zut
