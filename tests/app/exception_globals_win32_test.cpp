// The programs' one-thread exception state: throwing, catching, rethrowing and nesting work as
// with the library's own, and the count of exceptions in flight is kept.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace {

struct TCountsInFlight {
  int& Seen;
  ~TCountsInFlight() { Seen = std::uncaught_exceptions(); }
};

TEST(ExceptionGlobalsTest, NestedRethrownAndCountedExceptions) {
  int inFlight = -1;
  std::string trail;
  std::exception_ptr kept;
  try {
    try {
      TCountsInFlight counter{inFlight};
      throw std::runtime_error("first");
    } catch (const std::exception& first) {
      trail += first.what();
      try {
        throw 42;
      } catch (int n) {
        trail += "," + std::to_string(n);
        kept = std::current_exception();
      }
      trail += std::string(",") + first.what();  // the outer exception is still the one handled
      throw;
    }
  } catch (const std::runtime_error& again) {
    trail += std::string(",") + again.what();
  }
  EXPECT_EQ(inFlight, 1);
  EXPECT_EQ(std::uncaught_exceptions(), 0);
  EXPECT_EQ(trail, "first,42,first,first");
  try {
    std::rethrow_exception(kept);
  } catch (int n) {
    EXPECT_EQ(n, 42);
  }
  EXPECT_EQ(std::current_exception(), nullptr);
}

}  // namespace
