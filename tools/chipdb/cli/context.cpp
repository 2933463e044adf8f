#include "cli/context.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "base/names.h"
#include "check/check.h"
#include "cli/commands.h"
#include "render/chip_report.h"
#include "render/json_output.h"
#include "system/tool_paths.h"

namespace chipdb {

std::string MainFile(const GlobalOptions& options) {
  if (!options.db.empty()) return options.db;
  return FindSampleDatabase();
}

std::string BesideMainFile(const GlobalOptions& options, const char* name) {
  std::filesystem::path folder = std::filesystem::path(MainFile(options)).parent_path();
  return folder.empty() ? std::string(name) : (folder / name).string();
}

std::string LibraryFilePath(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  return ec ? file : absolute.lexically_normal().string();
}

std::string LoadFailureReason(const std::string& main_file) {
  CheckOptions options;
  options.main_file = main_file;
  const std::string reason = DescribeLoadFailure(options);
  if (reason.empty()) return "run 'chipdb check' to find out why";
  return reason + " (run 'chipdb check' for every problem)";
}

int Fail(std::string_view message, int status, std::string_view command) {
  std::cerr << command << ": " << message << '\n';
  return status;
}

void Fail(std::string_view message) { Fail(message, kExitOk); }

Context::Context(const GlobalOptions& options, OutputFormat format)
    : options_(options), format_(format) {}

int Context::OpenLibrary() {
  std::string error;
  decoder_ = TextDecoder::Open(options_.encoding, &error);
  if (decoder_ == nullptr) return Fail(error, kExitUsage);
  library_.set_refusal_reason(LoadFailureReason);
  if (!library_.Open(LibraryPath(options_), &error)) return Fail(error, kExitDatabase);
  return kExitOk;
}

int Context::LoadDatabase(bool keep_manager) {
  if (int status = OpenLibrary()) return status;
  std::string error;
  database_ = std::make_unique<ChipDatabase>(library_);
  if (!database_->Load(MainFile(options_), &error, keep_manager)) {
    return Fail(error, kExitDatabase);
  }
  index_ = ReadDatabaseIndex(database_->ini(), database_->manager());
  return kExitOk;
}

bool Context::ReloadDatabase(std::string* error) {
  database_.reset();
  auto fresh = std::make_unique<ChipDatabase>(library_);
  if (!fresh->Load(MainFile(options_), error)) return false;
  database_ = std::move(fresh);
  return true;
}

int Context::Emit(const Json& report, const TextLayout& text, int status) const {
  switch (format_) {
    case OutputFormat::kJson:
      std::cout << report.dump(2) << '\n';
      break;
    case OutputFormat::kText:
    case OutputFormat::kSarif:
      text(report, std::cout);
      break;
  }
  return status;
}

std::string Context::ItemName(const std::string& item) const {
  if (!options_.ignore_case) return item;
  std::string resolved = Resolve(item, ChipItemNames(index_), true);
  return resolved.empty() ? item : resolved;
}

int Context::NoSuchItem(const std::string& item) const {
  return Fail(
      "no chip item '" + item + "' in the database" + DidYouMean(item, ChipItemNames(index_)),
      kExitNotFound);
}

bool Context::ReportOf(const std::string& item, Json* report) {
  I_ChipInfoMgr* manager = database_->manager();
  ObserverHolder observer(manager->GetChipItemInfo(item.c_str()));
  if (observer.get() == nullptr) return false;
  *report =
      Decoded(ChipItemReport(item, observer.get(), manager, FindSeriesOf(index_, item)), *decoder_);
  return true;
}

// The library answers a missing file with an empty object, which would read
// as "nothing known" rather than as the mistake it is.
int Context::RequireReadable(const std::string& file) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) ||
      !std::ifstream(file, std::ios::binary).is_open()) {
    return Fail("cannot read '" + file + "'", kExitDatabase);
  }
  return kExitOk;
}

// What a file outside the database's folder holds is not shown unless the
// user asks for it: the database may come from anyone, and its include
// lists may name any file this user can read.
int Context::OpenItemFile(const char* default_name, const std::string& file,
                          const std::string& item, ItemFile* opened) {
  opened->path = file.empty() ? BesideMainFile(options_, default_name) : file;
  if (int status = RequireReadable(opened->path)) return status;
  if (int status = OpenLibrary()) return status;
  opened->library_path = LibraryFilePath(opened->path);
  DatabaseFolder trusted(MainFile(options_));
  if (!file.empty()) trusted.Admit(file);
  opened->tree = std::make_unique<PropertyTree>(
      library_, opened->library_path, options_.allow_outside_includes ? nullptr : &trusted);
  if (!opened->tree->outside().empty()) return Fail(opened->tree->outside().front(), kExitDatabase);
  opened->item = item;
  if (options_.ignore_case) {
    std::string resolved = Resolve(item, opened->tree->Sections(), true);
    if (!resolved.empty()) opened->item = resolved;
  }
  return kExitOk;
}

}  // namespace chipdb
