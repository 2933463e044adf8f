#include "host/host_lists.h"

namespace chipdb {

const char* HostStringList::GetNext() {
  if (cursor_ + 1 >= GetCount()) {
    cursor_ = GetCount();
    return nullptr;
  }
  ++cursor_;
  return texts_[static_cast<size_t>(cursor_)].c_str();
}

const char* HostStringList::GetPrev() {
  if (cursor_ - 1 < 0) {
    cursor_ = -1;
    return nullptr;
  }
  --cursor_;
  return texts_[static_cast<size_t>(cursor_)].c_str();
}

const char* HostStringList::GetAt(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return texts_[static_cast<size_t>(index)].c_str();
}

int32_t HostStringList::Add(const char* text) {
  texts_.emplace_back(text != nullptr ? text : "");
  return 1;
}

void HostStringList::Append(I_CUStringList* other) {
  if (other == nullptr) return;
  other->Reset();
  while (const char* text = other->GetNext()) Add(text);
}

std::vector<std::string> CopyStrings(I_CUStringList* list) {
  std::vector<std::string> result;
  if (list == nullptr) return result;
  int32_t count = list->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* text = list->GetAt(i);
    result.emplace_back(text != nullptr ? text : "");
  }
  return result;
}

}  // namespace chipdb
