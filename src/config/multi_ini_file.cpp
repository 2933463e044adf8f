#include "config/multi_ini_file.h"

#include <string_view>
#include <typeinfo>

#include "common/cu_string.h"
#include "common/fields.h"
#include "config/property_file_source.h"
#include "malvirex/constants.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "platform/file_path.h"

namespace malvirex {

namespace {

constexpr char kIncludeSection[] = "ItemPropInclude";
constexpr char kIncludeKey[] = "FileList";
constexpr std::string_view kIncludeSeparators = ", \t";
// What C_CUString::Trim takes off a value's ends.
constexpr std::string_view kTrimmed = " \t\n";

std::string CanonicalFileName(const char* path) {
  // A name too long to canonicalise is still a usable identity for the
  // cycle check as it stands.
  std::string identity;
  malvirex::PathIdentity(malvirex::TextView(path), &identity);
  return identity;
}

}  // namespace

C_CUMultiIniFile::~C_CUMultiIniFile() = default;

int32_t C_CUMultiIniFile::SetIniFile(I_CUIniFile* file) {
  file_ = file;
  // Only an engine made by this very module: a file handed over by another
  // copy of the library (the property loader client's) may be laid out
  // differently, and its type information is that module's own.
  engine_ = file != nullptr && &typeid(*file) == &typeid(C_CUIniFile)
                ? static_cast<C_CUIniFile*>(file)
                : nullptr;
  return 1;
}

I_CUIniFile* C_CUMultiIniFile::GetIniFile() { return file_; }

int32_t C_CUMultiIniFile::SetVisitedList(VisitedList* visited) {
  visited_ = visited;
  return 1;
}

int32_t C_CUMultiIniFile::LoadIncludes() {
  if (includes_read_ != 0 || file_ == nullptr) return has_includes_;
  includes_read_ = 1;
  has_includes_ = 0;

  const char* file_name = file_->GetFileName();
  const std::string canonical = CanonicalFileName(file_name);
  VisitedList& visited = Visited();
  for (const std::string& seen : visited) {
    if (malvirex::EqualsNoCase(seen, canonical)) return 0;
  }
  visited.push_back(canonical);

  const C_CUString list(
      file_->GetString(kIncludeSection, kIncludeKey, kCheckKindText, kReportModeSilent));
  const std::vector<std::string_view> names = IncludeListNames(list);
  if (names.empty()) return 0;
  const C_CUString base_folder = IncludeFolder(file_name);

  malvirex::PropertyFileSource* source = malvirex::GetPropertyFileSource();
  for (std::string_view name : names) {
    std::string path;
    if (!malvirex::CombinePath(base_folder, name, &path)) continue;
    I_CUIniFile* included = source != nullptr ? source->GetPropertyFile(path.c_str()) : nullptr;
    if (included == nullptr) continue;
    auto include = std::make_unique<C_CUMultiIniFile>();
    include->SetVisitedList(&visited);
    include->SetIniFile(included);
    includes_.push_back(std::move(include));
  }
  has_includes_ = includes_.empty() ? 0 : 1;
  return has_includes_;
}

const char* C_CUMultiIniFile::GetString(const char* section, const char* key) {
  IniProbe probe(section, key);
  return FindString(probe);
}

const char* C_CUMultiIniFile::FindString(IniProbe& probe) {
  if (LoadIncludes() != 0) {
    for (const auto& include : includes_) {
      if (const char* value = include->FindString(probe); value != nullptr) return value;
    }
  }
  if (engine_ != nullptr) return engine_->GetStringProbed(probe);
  return file_ != nullptr
             ? file_->GetString(probe.section(), probe.key(), kCheckKindText, kReportModeSilent)
             : nullptr;
}

const char* C_CUMultiIniFile::GetFirstKey(const char* section, int32_t) {
  IniProbe probe(section, nullptr);
  return FindFirstKey(probe);
}

const char* C_CUMultiIniFile::FindFirstKey(IniProbe& probe) {
  if (LoadIncludes() != 0) {
    for (const auto& include : includes_) {
      if (const char* name = include->FindFirstKey(probe); name != nullptr) return name;
    }
  }
  if (engine_ != nullptr) return engine_->GetFirstKeyProbed(probe);
  return file_ != nullptr ? file_->GetKeyName(probe.section(), 0) : nullptr;
}

std::vector<std::string_view> IncludeListNames(std::string_view value) {
  const size_t start = value.find_first_not_of(kTrimmed);
  if (start == std::string_view::npos) return {};
  value = value.substr(start, value.find_last_not_of(kTrimmed) - start + 1);
  if (value.size() < 2 || value.front() != '{' || value.back() != '}') return {};
  return SplitTokens(value.substr(1, value.size() - 2), kIncludeSeparators);
}

C_CUString IncludeFolder(const char* file_name, const char* module_folder) {
  if (!malvirex::IsRelativePath(malvirex::TextView(file_name))) {
    return C_FilePath(file_name).DriveAndFolder();
  }
  return module_folder != nullptr ? C_CUString(module_folder) : GetModuleFolder(true);
}

}  // namespace malvirex
