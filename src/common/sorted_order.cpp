/*
 * Sorts a vector of indexes and leaves the items alone; std::sort is not stable, so equal items
 * may come out in either order.
 */
#include "common/sorted_order.h"

#include <algorithm>
#include <numeric>

namespace zut {

std::vector<size_t> SortedOrder(size_t count, const TEvent<bool(size_t, size_t)>& less) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&less](size_t a, size_t b) { return less(a, b); });
  return order;
}

}  // namespace zut
