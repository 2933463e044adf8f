#include "layout/part_numbers.h"

#include "chipdb/part_no_info.h"

namespace chipdb {

struct PartNumberFile::Manager {
  malvirex::C_PartNoInfoMgr manager;
};

PartNumberFile::PartNumberFile(const std::string& path) : manager_(std::make_unique<Manager>()) {
  manager_->manager.LoadFile(path.c_str());
}

PartNumberFile::~PartNumberFile() = default;

I_PartNoInfoMgr* PartNumberFile::manager() const { return &manager_->manager; }

}  // namespace chipdb
