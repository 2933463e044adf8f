// A file of the cipher, read or written in blocks through the OS layer.
//
// Reads fail short at the end of the file; a failed write, flush or close
// sticks in failed() so that a caller checks once, at the end. The stream
// owns its handle and closes it when destroyed.
#ifndef MALVIREX_CONFIG_ENCRYPT_STREAM_H_
#define MALVIREX_CONFIG_ENCRYPT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace malvirex {

class EncryptStream {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<EncryptStream> OpenForReading(const char* path);
  // Writes into a file the caller opened and keeps: Close only writes out
  // what is buffered.
  static std::unique_ptr<EncryptStream> WritingTo(void* handle);

  ~EncryptStream();
  EncryptStream(const EncryptStream&) = delete;
  EncryptStream& operator=(const EncryptStream&) = delete;

  // Up to `size` bytes; fewer only at the end of the file or on an error.
  size_t Read(void* buffer, size_t size);
  // True when all `size` bytes were there.
  bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
  // Skips `size` bytes; false (position unspecified) when fewer remain.
  bool Skip(uint64_t size);
  // Bytes from the read position to the end of the file.
  uint64_t Remaining() const { return size_ - position_; }

  void Write(const void* data, size_t size);
  // Flushes and closes; false when any write failed. Idempotent.
  bool Close();
  bool failed() const { return failed_; }

 private:
  EncryptStream(void* handle, bool writing, uint64_t size, bool owned = true);
  void Flush();

  void* handle_;
  bool writing_;
  bool owned_;
  bool failed_ = false;
  uint64_t size_;          // reading: the file's length at open
  uint64_t position_ = 0;  // reading: bytes handed out so far
  std::vector<uint8_t> buffer_;
  size_t buffer_begin_ = 0;
  size_t buffer_end_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_ENCRYPT_STREAM_H_
