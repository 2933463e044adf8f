/*
 * Moves lines and blocks through C runtime streams. The free functions do the transfer, and the
 * StdioFileOs methods cast the opaque handle and call them. A block or close failure goes to
 * RecordFileError at once, since a later library call could overwrite the error code; a failed
 * line read records nothing.
 */
#include "os/stdio_file.h"

#include <climits>

namespace malvirex {

bool StdioReadLine(std::FILE* file, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  if (file == nullptr || size < 2) return false;
  // fgets takes an int, so a size such as 3000000000 could turn negative without this clamp.
  const int limit = size > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  if (std::fgets(buffer, limit, file) == nullptr) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

uint32_t StdioReadBlock(std::FILE* file, void* buffer, uint32_t size, bool* failed) {
  *failed = false;
  if (file == nullptr || buffer == nullptr) return 0;
  // An element size of 1 makes the result a byte count, so a short read still tells how much
  // arrived.
  const size_t read = std::fread(buffer, 1, size, file);
  *failed = read < size && std::ferror(file) != 0;
  return static_cast<uint32_t>(read);
}

uint32_t StdioWriteBlock(std::FILE* file, const void* data, uint32_t size, bool* failed) {
  *failed = false;
  if (file == nullptr || (data == nullptr && size != 0)) return 0;
  const size_t written = std::fwrite(data, 1, size, file);
  *failed = written < size;
  return static_cast<uint32_t>(written);
}

bool StdioFileOs::ReadLine(void* file, char* buffer, uint32_t size) {
  return StdioReadLine(static_cast<std::FILE*>(file), buffer, size);
}

uint32_t StdioFileOs::ReadBlock(void* file, void* buffer, uint32_t size) {
  bool failed = false;
  const uint32_t read = StdioReadBlock(static_cast<std::FILE*>(file), buffer, size, &failed);
  if (failed) RecordFileError();
  return read;
}

uint32_t StdioFileOs::WriteBlock(void* file, const void* data, uint32_t size) {
  bool failed = false;
  const uint32_t written = StdioWriteBlock(static_cast<std::FILE*>(file), data, size, &failed);
  if (failed) RecordFileError();
  return written;
}

bool StdioFileOs::CloseFile(void* file) {
  if (file == nullptr) return false;
  // fclose flushes buffered output, so a write error may first show here; the handle must not be
  // used again even then.
  if (std::fclose(static_cast<std::FILE*>(file)) != 0) {
    RecordFileError();
    return false;
  }
  return true;
}

}  // namespace malvirex
