// The programs' own standard-library error helpers: a broken precondition still ends in an
// exception that a handler for std::exception catches, with the library's message, and the
// memory errors keep their standard types.
#include <gtest/gtest.h>

#include <bits/functexcept.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::string MessageOf(const std::function<void()>& broken) {
  try {
    broken();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(StdErrorsTest, PreconditionsThrowWithTheLibraryMessage) {
  const std::string abc = "abc";
  std::vector<int> none;
  const std::string longText(1000, 'x');
  struct Case {
    std::function<void()> Broken;
    std::string Message;
  } cases[] = {
      {[&] { (void)none.at(3); },
       "vector::_M_range_check: __n (which is 3) >= this->size() (which is 0)"},
      {[&] { (void)abc.substr(5); },
       "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
      {[&] { none.reserve(none.max_size() + 1); }, "vector::reserve"},
      {[] { std::__throw_out_of_range_fmt("%s and %% and %zu", "text", size_t{0}); },
       "text and % and 0"},
      {[] { std::__throw_logic_error(nullptr); }, ""},
      // A message longer than the exception holds is cut, never written past its end.
      {[&] { std::__throw_out_of_range_fmt("%s", longText.c_str()); }, std::string(255, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.Broken), c.Message);
}

TEST(StdErrorsTest, MemoryErrorsKeepTheirTypes) {
  std::allocator<uint64_t> allocator;
  EXPECT_THROW((void)allocator.allocate(SIZE_MAX / 4), std::bad_array_new_length);
  EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
  EXPECT_THROW(std::function<void()>{}(), std::bad_function_call);
}

}  // namespace
