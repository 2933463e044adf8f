// The commands of the chipdb tool. Each returns the process exit status and
// writes results to standard output, problems to standard error.
#ifndef CHIPDB_COMMANDS_H_
#define CHIPDB_COMMANDS_H_

#include <optional>
#include <string>
#include <vector>

#include "host/global_options.h"
#include "layout/db_index.h"
#include "system/text_encoding.h"

namespace chipdb {

inline constexpr int kExitOk = 0;
// The chip item, module, group, register or property asked for is not there.
inline constexpr int kExitNotFound = 1;
// The database or the library cannot be read or loaded.
inline constexpr int kExitDatabase = 2;
inline constexpr int kExitUsage = 3;
// An output file of the tool cannot be written.
inline constexpr int kExitOutput = 4;
// The cipher commands exit with this plus the cipher's result code (11 to 16).
inline constexpr int kExitCipherBase = 10;

// The main file named by the options.
std::string MainFile(const GlobalOptions& options);
// `name` in the folder of the main file.
std::string BesideMainFile(const GlobalOptions& options, const char* name);
// The path the library is given for a property or register file: absolute,
// for the library looks for the includes of a file it is given by a relative
// path in its own folder, not beside the file.
std::string LibraryFilePath(const std::string& file);

// The rest of the message of a command whose database the library does not
// load: the checker's reason, and where to look for more.
std::string LoadFailureReason(const std::string& main_file);

// A password from --password or from --password-file (a file whose first
// line is the password, "-" for standard input); nullopt when neither.
struct PasswordSource {
  std::optional<std::string> value;
  std::string file;
};

// The cipher commands replace their output as a whole (see
// Os::CreateReplacement): a symbolic link stays a link and its file is
// replaced; a file the user may not write, or that is no regular file, is
// refused with kExitOutput, and so is one of several hard links unless
// `force` (which the new content would part from the others).
int RunEncrypt(const std::string& input, const std::string& output, const PasswordSource& password,
               bool no_password, bool legacy, bool force);
// `force` also lets the default output (the stored name) be overwritten.
int RunDecrypt(const std::string& input, const std::string& output, const PasswordSource& password,
               bool force);
int RunPasswdList(const std::string& file);
// The password to add comes from `new_password` as --password does from a
// PasswordSource: its value, or the first line of its file ("-": standard
// input). A change waits for any other run changing the same file.
int RunPasswdAdd(const std::string& file, const PasswordSource& new_password,
                 const PasswordSource& file_password, bool force);
int RunPasswdRemove(const std::string& file, const std::string& password,
                    const PasswordSource& file_password, bool force);

}  // namespace chipdb

#endif  // CHIPDB_COMMANDS_H_
