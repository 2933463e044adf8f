// The C runtime's buffered files behind both backends' open files: the
// line and block transfers are the same on every platform; only how a
// failure's error code is read differs, so each returns whether it failed
// and the backend records its own error.
#ifndef MALVIREX_OS_STDIO_FILE_H_
#define MALVIREX_OS_STDIO_FILE_H_

#include <cstdint>
#include <cstdio>

#include "os/os.h"

namespace malvirex {

// fgets into buffer (size bytes, terminator included); buffer holds "" when
// nothing was read. False at the end, on an error or for a buffer under 2.
bool StdioReadLine(std::FILE* file, char* buffer, uint32_t size);

// The bytes moved; *failed tells a short count caused by an error from one
// caused by the end of the file.
uint32_t StdioReadBlock(std::FILE* file, void* buffer, uint32_t size, bool* failed);
uint32_t StdioWriteBlock(std::FILE* file, const void* data, uint32_t size, bool* failed);

// The open-file operations both backends share, over the C runtime's FILE
// handles; a backend derives from it and says how it records the error of a
// call that just failed.
class StdioFileOs : public Os {
 public:
  bool ReadLine(void* file, char* buffer, uint32_t size) override;
  uint32_t ReadBlock(void* file, void* buffer, uint32_t size) override;
  uint32_t WriteBlock(void* file, const void* data, uint32_t size) override;
  bool CloseFile(void* file) override;

 protected:
  // Right after the failed call, before anything can change the error.
  virtual void RecordFileError() = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_OS_STDIO_FILE_H_
