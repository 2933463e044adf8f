// Whether the tool may hand a path to the library as a database file. The
// library reads regular files only; a pipe, a device or a socket named by
// mistake (or planted) would make a plain open wait for a writer or read
// without end, so the probe never blocks and looks at what it opened.
#ifndef CHIPDB_FILE_PROBE_H_
#define CHIPDB_FILE_PROBE_H_

#include <string>

namespace chipdb {

// "" when `path` is a regular file the tool can open for reading (a link to
// one will do); otherwise why not, as a phrase to follow "cannot read
// 'PATH': ", such as "no such file" or "it is not a regular file (a pipe, a
// device or a socket)".
std::string UnreadableReason(const std::string& path);

}  // namespace chipdb

#endif  // CHIPDB_FILE_PROBE_H_
