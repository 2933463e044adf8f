/*
 * Hands out item property objects and the INI files behind them, creating each on first request.
 * GetItemProperty looks in items_ first and on a miss goes through LoadIniFile, which looks in
 * files_ before it reads the disk. The items read through raw pointers to the files, so a file
 * must outlive its items.
 */
#include "property/chip_property_store.h"

#include <string_view>
#include <utility>

#include "os/os.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "platform/file_path.h"

namespace malvirex {

namespace {

// MB_ICONERROR with MB_OK.
constexpr uint32_t kErrorBoxStyle = 0x00000010;
constexpr char kErrorTitle[] = "Error";

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

C_ChipPropertyStore::~C_ChipPropertyStore() {
  // Item objects read through the file objects, so they go first.
  items_.clear();
  files_.clear();
}

std::string C_ChipPropertyStore::CanonicalPath(const char* path) {
  std::string identity;
  malvirex::PathIdentity(malvirex::TextView(path), &identity);
  return identity;
}

C_CUIniFile* C_ChipPropertyStore::LoadIniFile(const char* path, C_CUString& error_text) {
  const std::string key = CanonicalPath(path);
  if (const auto cached = files_.find(key); cached != files_.end()) return cached->second.get();
  if (FileExists(path) == 0) {
    error_text.Format("Cannot find ini file %s", OrEmpty(path));
    return nullptr;
  }
  auto file = std::make_unique<C_CUIniFile>(path);
  if (!file->Load()) {
    error_text.Format("Fail to load ini from %s", OrEmpty(path));
    return nullptr;
  }
  return files_.emplace(key, std::move(file)).first->second.get();
}

C_CUIniFile* C_ChipPropertyStore::LoadIniFile(const char* path) {
  C_CUString discarded;
  return LoadIniFile(path, discarded);
}

C_ItemProperty* C_ChipPropertyStore::GetItemProperty(const char* path, const char* item_name) {
  const std::string canonical = CanonicalPath(path);
  C_CUString item_key;
  // The brackets mark where the path ends and the name begins: file AB with item C and file A with
  // item BC give different keys.
  item_key.Format("<%s><%s>", canonical.c_str(), OrEmpty(item_name));
  if (const auto cached = items_.find(item_key); cached != items_.end()) {
    return cached->second.get();
  }

  C_CUString error_text;
  C_CUIniFile* file = LoadIniFile(canonical.c_str(), error_text);
  std::unique_ptr<C_ItemProperty> item;
  if (file != nullptr) {
    item = std::make_unique<C_ItemProperty>(file, item_name);
    if (item->Exists() == 0) {
      error_text.Format("Fail to load chip item [%s] from file %s", OrEmpty(item_name),
                        OrEmpty(path));
    }
  }
  // LoadIniFile leaves the text alone on success, so a non-empty text is the one sign of failure
  // here.
  if (!error_text.empty()) {
    malvirex::GetOs().ShowMessageBox(nullptr, error_text.c_str(), kErrorTitle, kErrorBoxStyle);
  }
  // The placeholder is cached like a real item, so this path and name stay without a file even if
  // the file appears later; another item name on the same path tries the load again.
  if (item == nullptr) item = std::make_unique<C_ItemProperty>(nullptr, nullptr);
  return items_.emplace(std::move(item_key), std::move(item)).first->second.get();
}

C_ChipPropertyStore& ProcessChipPropertyStore() {
  static C_ChipPropertyStore store;
  return store;
}

}  // namespace malvirex
