// The standard library reports a broken precondition of a string or container (an index out of
// range, a length beyond max_size) through these helpers. Its own versions throw std::logic_error
// and its kin, whose message is the library's old reference-counted string: linking them brings
// that whole string, the classes of <stdexcept> and, through them, std::random_device, into
// each program (docs/release-size.md has the figures). These throw a light exception with the same text instead; a handler
// for std::exception (or for anything) sees it as before, and the memory errors keep their own
// standard types. Every helper of the library's set is here, so its own is never linked.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class EStdLibError final : public std::exception {
 public:
  const char* what() const noexcept override { return Text; }

  void Append(char c) {
    if (Length + 1 < sizeof Text) Text[Length++] = c;
    Text[Length] = '\0';
  }
  void Append(const char* s) {
    while (s && *s) Append(*s++);
  }
  void Append(size_t n) {
    char digits[3 * sizeof n];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    while (count > 0) Append(digits[--count]);
  }

 private:
  char Text[256] = {};
  size_t Length = 0;
};

[[noreturn]] void ThrowText(const char* text) {
  EStdLibError e;
  e.Append(text);
  throw e;
}

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }

void __throw_logic_error(const char* s) { ThrowText(s); }
void __throw_domain_error(const char* s) { ThrowText(s); }
void __throw_invalid_argument(const char* s) { ThrowText(s); }
void __throw_length_error(const char* s) { ThrowText(s); }
void __throw_out_of_range(const char* s) { ThrowText(s); }
void __throw_runtime_error(const char* s) { ThrowText(s); }
void __throw_range_error(const char* s) { ThrowText(s); }
void __throw_overflow_error(const char* s) { ThrowText(s); }
void __throw_underflow_error(const char* s) { ThrowText(s); }

// The library's messages use %s, %zu and %% only.
void __throw_out_of_range_fmt(const char* format, ...) {
  EStdLibError e;
  va_list args;
  va_start(args, format);
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      e.Append(va_arg(args, const char*));
      ++p;
    } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
      e.Append(va_arg(args, size_t));
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      e.Append('%');
      ++p;
    } else {
      e.Append(*p);
    }
  }
  va_end(args);
  throw e;
}

}  // namespace std
