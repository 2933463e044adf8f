// What a command runs with, and the one way it reports a failure.
#ifndef CHIPDB_CLI_CONTEXT_H_
#define CHIPDB_CLI_CONTEXT_H_

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/output_format.h"
#include "host/global_options.h"
#include "host/host_library.h"
#include "layout/db_index.h"
#include "layout/property_tree.h"
#include "system/text_encoding.h"

namespace chipdb {

// "chipdb: MESSAGE" on standard error ("chipdb check: ..." with `command`
// "chipdb check"); returns `status`, the exit status the command gives.
int Fail(std::string_view message, int status, std::string_view command = "chipdb");
// The message alone, for a caller that decides the status further up.
void Fail(std::string_view message);

// A command's text layout of the report it gathered.
using TextLayout = std::function<void(const Json& report, std::ostream& out)>;

// The decoder of the database's texts, the loaded library and, for the
// query commands, one loaded database with its layout, opened in that
// order; each opener prints why it failed and returns the exit status
// (kExitOk when done). The context owns all of them until it goes.
class Context {
 public:
  explicit Context(const GlobalOptions& options, OutputFormat format = OutputFormat::kText);

  // The decoder and the library.
  int OpenLibrary();
  // OpenLibrary, then the main file's database and its layout. Without
  // `keep_manager` only the layout is read: the manager loads the file (so
  // that what does not load is refused as everywhere) and goes before the
  // layout is read; the modules' captions stay empty.
  int LoadDatabase(bool keep_manager = true);
  // The database loaded afresh, the old one gone first: one manager at a
  // time. False, and no database, with the reason in `*error`.
  bool ReloadDatabase(std::string* error);

  const GlobalOptions& options() const { return options_; }
  OutputFormat format() const { return format_; }
  const TextDecoder& decoder() const { return *decoder_; }
  HostLibrary& library() { return library_; }
  ChipDatabase& database() { return *database_; }
  I_ChipInfoMgr* manager() { return database_->manager(); }
  const DatabaseIndex& index() const { return index_; }

  // The report on standard output in the context's format: JSON as it is,
  // text as `text` lays it out. Returns `status`.
  int Emit(const Json& report, const TextLayout& text, int status = 0) const;

  // The chip item name the user meant: as typed, or with --ignore-case the
  // listed name that equals it ignoring case.
  std::string ItemName(const std::string& item) const;
  int NoSuchItem(const std::string& item) const;
  // The report of the chip item, its texts decoded; false when the manager
  // does not know the item.
  bool ReportOf(const std::string& item, Json* report);

  // A property or register file that must be readable before the library
  // is asked about it; kExitDatabase (message printed) when it is not.
  int RequireReadable(const std::string& file) const;
  // A property or register file opened for the questions about one chip
  // item: `file` as the user named it, or `default_name` beside the main
  // file, with its includes.
  struct ItemFile {
    std::string path;          // as named, for messages
    std::string library_path;  // what the library is asked with
    std::unique_ptr<PropertyTree> tree;
    std::string item;  // the item asked for, with --ignore-case as listed
  };
  // 0, or the exit status with its message printed: the file cannot be read,
  // the library does not load, or an include outside the database's folder
  // is left out.
  int OpenItemFile(const char* default_name, const std::string& file, const std::string& item,
                   ItemFile* opened);

 private:
  const GlobalOptions& options_;
  OutputFormat format_;
  std::unique_ptr<TextDecoder> decoder_;
  HostLibrary library_;
  std::unique_ptr<ChipDatabase> database_;
  DatabaseIndex index_;
};

}  // namespace chipdb

#endif  // CHIPDB_CLI_CONTEXT_H_
