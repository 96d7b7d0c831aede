// Byte streams: files opened through the platform, and memory. The engines read and write only
// through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zut {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes; returns the number read (0 at the end), or -1 when the read failed.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Writes up to count bytes; returns the number written, or -1 when the write failed.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Moves the position; returns the new position, or -1 when the seek failed.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  // Exactly count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies count bytes from source at its position (count 0: the whole source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream on an open file of the platform. Dates go through the open handle.
class TFileStream : public TStream {
 public:
  // Sets the last-write time from an MS-DOS packed date and time in local time.
  virtual bool SetDosDateTime(int32_t dosDateTime) = 0;
  // The last-write time as an MS-DOS packed local date and time; false when unavailable.
  virtual bool GetDosDateTime(int32_t& dosDateTime) = 0;
  // Sets the last-write time to now, as writing to the file would.
  virtual bool SetWrittenNow() = 0;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : Data(std::move(data)) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Data.size()); }

  std::vector<uint8_t> Data;
  int64_t Pos = 0;
};

// Counts what is written and keeps nothing: a decode that only tests, or passes over an entry.
class TNullStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t count) override {
    Written += count;
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return Written; }
  int64_t Written = 0;
};

}  // namespace zut
