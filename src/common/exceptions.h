// The common exception base and the file and stream error kinds shared by every subsystem.
// Each subsystem declares its own classes beside its code with ZUT_DECLARE_EXCEPTION.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zut {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

#define ZUT_DECLARE_EXCEPTION(Name)      \
  class Name : public ::zut::Exception { \
   public:                               \
    using ::zut::Exception::Exception;   \
  }

// "Cannot open file %s": a file that could not be opened for reading.
ZUT_DECLARE_EXCEPTION(EFOpenError);
// "Cannot create file %s": a file that could not be created or truncated for writing.
ZUT_DECLARE_EXCEPTION(EFCreateError);
// A stream read that failed or delivered fewer bytes than required ("Stream read error").
ZUT_DECLARE_EXCEPTION(EReadError);
// A stream write that failed or was short, such as on a full disk ("Stream write error").
ZUT_DECLARE_EXCEPTION(EWriteError);
// A folder operation that failed ("I/O error " + code).
ZUT_DECLARE_EXCEPTION(EInOutError);
// An index outside a string list ("List index out of bounds (" + index + ")").
ZUT_DECLARE_EXCEPTION(EStringListError);

}  // namespace zut
