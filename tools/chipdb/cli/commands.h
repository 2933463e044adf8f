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

// The rest of the message of a command whose database the library does not
// load: the checker's reason, and where to look for more.
std::string LoadFailureReason(const std::string& main_file);

int RunList(const GlobalOptions& options, const std::string& pattern);
int RunShow(const GlobalOptions& options, const std::string& item);
int RunMap(const GlobalOptions& options, const std::string& item, const std::string& svg_file);
int RunModules(const GlobalOptions& options);
int RunModule(const GlobalOptions& options, const std::string& module, ProjectType project);
int RunGroup(const GlobalOptions& options, const std::string& item, ProjectType project,
             bool part_numbers);
int RunDump(const GlobalOptions& options);

// `partno_file` empty: the file the library itself reads (service 10).
int RunPartNo(const GlobalOptions& options, const std::string& item, const std::string& production,
              const std::string& partno_file);
int RunSfr(const GlobalOptions& options, const std::string& item, const std::string& reg,
           const std::string& file);
// No keys: every property of the item, inherited ones with their origin.
int RunProp(const GlobalOptions& options, const std::string& item,
            const std::vector<std::string>& keys, const std::string& file);

// Two releases of a database compared; exit 0 same, 1 different, 2 trouble.
struct DiffOptions {
  std::string old_main, new_main;
  std::string old_property, new_property, old_sfr, new_sfr, old_partno, new_partno;
  std::string encoding;  // code page of the database texts
  bool json = false;
  bool summary = false;
};
int RunDiff(const GlobalOptions& options, const DiffOptions& diff);

// A static site of the database written into a folder.
struct HtmlOptions {
  std::string out_dir;
  std::string property_file, sfr_file, partno_file;
  std::string encoding;
  bool force = false;  // write into a non-empty folder that no earlier run wrote
};
int RunHtml(const GlobalOptions& options, const HtmlOptions& html);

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
