/*
 * Buffers sequential file access over the OS layer, with each stream either reading or writing
 * through one 64 KiB block. Reads refill the block when it runs empty, and writes collect in it
 * until the next piece no longer fits; requests of at least the block's size bypass it. A failed
 * write is remembered and turns later writes into no-ops, so callers can write a whole file and
 * check once, through the result of Close.
 */
#include "config/encrypt_stream.h"

#include <algorithm>
#include <cstring>

#include "os/os.h"

namespace malvirex {

namespace {

// Large enough that a body costs few OS calls, small enough to stay in cache
// next to the cipher's tables.
constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

std::unique_ptr<EncryptStream> EncryptStream::OpenForReading(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  malvirex::Os& os = malvirex::GetOs();
  void* handle = os.OpenFile(path, malvirex::FileMode::kReadBinary);
  if (handle == nullptr) return nullptr;
  // The size is taken by seeking to the end, so a handle that cannot seek is refused here; the
  // second seek puts reading back at byte 0.
  int64_t size = -1;
  if (os.Seek(handle, 0, malvirex::SeekOrigin::kEnd)) size = os.Tell(handle);
  if (size < 0 || !os.Seek(handle, 0, malvirex::SeekOrigin::kBegin)) {
    os.CloseFile(handle);
    return nullptr;
  }
  return std::unique_ptr<EncryptStream>(
      new EncryptStream(handle, false, static_cast<uint64_t>(size)));
}

// The stream borrows the handle: Close flushes to it but leaves it open for the caller.
std::unique_ptr<EncryptStream> EncryptStream::WritingTo(void* handle) {
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<EncryptStream>(new EncryptStream(handle, true, 0, false));
}

EncryptStream::EncryptStream(void* handle, bool writing, uint64_t size, bool owned)
    : handle_(handle), writing_(writing), owned_(owned), size_(size), buffer_(kBufferSize) {}

EncryptStream::~EncryptStream() { Close(); }

size_t EncryptStream::Read(void* buffer, size_t size) {
  if (handle_ == nullptr || writing_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // Capping at Remaining() means a request past the end yields a short count, which callers must
  // compare with what they asked for.
  size = static_cast<size_t>(std::min<uint64_t>(size, Remaining()));
  size_t done = 0;
  while (done < size) {
    if (buffer_begin_ == buffer_end_) {
      size_t want = size - done;
      // Large requests go straight to the caller's block.
      if (want >= buffer_.size()) {
        uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(want, UINT32_MAX));
        uint32_t got = malvirex::GetOs().ReadBlock(handle_, out + done, chunk);
        done += got;
        position_ += got;
        if (got < chunk) break;
        continue;
      }
      buffer_begin_ = 0;
      buffer_end_ = malvirex::GetOs().ReadBlock(handle_, buffer_.data(),
                                                static_cast<uint32_t>(buffer_.size()));
      if (buffer_end_ == 0) break;
    }
    size_t take = std::min(size - done, buffer_end_ - buffer_begin_);
    std::memcpy(out + done, buffer_.data() + buffer_begin_, take);
    buffer_begin_ += take;
    done += take;
    position_ += take;
  }
  return done;
}

bool EncryptStream::Skip(uint64_t size) {
  if (handle_ == nullptr || writing_ || size > Remaining()) return false;
  uint64_t buffered = buffer_end_ - buffer_begin_;
  if (size <= buffered) {
    buffer_begin_ += static_cast<size_t>(size);
    position_ += size;
    return true;
  }
  // The OS position is already past the buffered bytes, so the seek must be absolute. With
  // position 50 and 10 bytes buffered, the OS stands at 60; skipping 100 seeks to 150.
  position_ += size;
  buffer_begin_ = buffer_end_ = 0;
  return malvirex::GetOs().Seek(handle_, static_cast<int64_t>(position_),
                                malvirex::SeekOrigin::kBegin);
}

void EncryptStream::Write(const void* data, size_t size) {
  if (handle_ == nullptr || !writing_ || failed_) return;
  const auto* in = static_cast<const uint8_t*>(data);
  // Pending bytes go out first to keep the order: 65000 buffered plus 1000 new exceeds 65536, so
  // the block is emptied before the copy.
  if (buffer_end_ + size > buffer_.size()) Flush();
  if (size >= buffer_.size()) {
    while (size > 0 && !failed_) {
      uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
      if (malvirex::GetOs().WriteBlock(handle_, in, chunk) != chunk) failed_ = true;
      in += chunk;
      size -= chunk;
    }
    return;
  }
  std::memcpy(buffer_.data() + buffer_end_, in, size);
  buffer_end_ += size;
}

void EncryptStream::Flush() {
  if (buffer_end_ == 0 || failed_) return;
  uint32_t size = static_cast<uint32_t>(buffer_end_);
  if (malvirex::GetOs().WriteBlock(handle_, buffer_.data(), size) != size) failed_ = true;
  buffer_end_ = 0;
}

// Buffered bytes may reach the OS only here, so success is known only from this result; the
// destructor discards it. Repeated calls return the same result.
bool EncryptStream::Close() {
  if (handle_ == nullptr) return !failed_;
  if (writing_) Flush();
  if (owned_ && !malvirex::GetOs().CloseFile(handle_) && writing_) failed_ = true;
  handle_ = nullptr;
  return !failed_;
}

}  // namespace malvirex
