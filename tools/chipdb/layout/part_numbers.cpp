#include "layout/part_numbers.h"

#include "chipdb/part_no_info.h"
#include "config/ini_file.h"

namespace chipdb {

struct PartNumberFile::Manager {
  malvirex::C_PartNoInfoMgr manager;
};

// The file is parsed here rather than by LoadFile, which hides whether it
// loaded; the parse goes once the manager has taken what it lists.
PartNumberFile::PartNumberFile(const std::string& path) : manager_(std::make_unique<Manager>()) {
  malvirex::C_CUIniFile file(path.c_str());
  loaded_ = file.Load() != 0;
  if (loaded_) manager_->manager.LoadFrom(file);
}

PartNumberFile::~PartNumberFile() = default;

I_PartNoInfoMgr* PartNumberFile::manager() const { return &manager_->manager; }

}  // namespace chipdb
