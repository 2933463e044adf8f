// The properties of one chip item: the keys of the item's section in an item
// property file (and in the files it includes), with inheritance through the
// item's "ISA" key and typed reads of the values.
//
// A top-level object is attached to a parsed file and reads through its own
// multi-file INI; the objects it creates for referenced and inherited items
// (its children) read through the same multi-file INI and belong to it.
// Every answer is computed once per key and cached; texts, arrays and item
// objects returned point into the object (or its children) and stay valid
// until it is destroyed. Only Clone hands out an object the caller owns.
//
// Inheritance: "ISA" names parents as "[Item]" tokens separated by ",",
// blanks or tabs; a key the item's own section lacks is looked up
// depth-first in the parents in that order. A parent that names an item
// already on the chain of inheritors that led to this object (compared
// ignoring ASCII case, since such a name reads the same section) counts as
// absent, so inheritance cycles end.
//
// Not thread-safe: one thread at a time.
#ifndef MALVIREX_PROPERTY_ITEM_PROPERTY_H_
#define MALVIREX_PROPERTY_ITEM_PROPERTY_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/cu_string.h"
#include "config/multi_ini_file.h"
#include "malvirex/ini_file.h"
#include "malvirex/item_property.h"

namespace malvirex {

class C_ItemProperty : public I_ItemProperty {
 public:
  // A top-level object for the item `name` (null: the empty name) of `file`
  // (null: no file, every read answers as a missing value). The file is not
  // owned and must outlive the object.
  C_ItemProperty(I_CUIniFile* file, const char* name);
  C_ItemProperty(const C_ItemProperty&) = delete;
  C_ItemProperty& operator=(const C_ItemProperty&) = delete;

  // I_ItemProperty, in slot order; contracts in malvirex/item_property.h.
  void Release() override;
  I_ItemProperty* Clone() override;
  int32_t Exists() override;
  const char* GetName() override;
  int32_t IsA(const char* item) override;
  const char* const* GetListValue(const char* key, int32_t* count) override;
  const char* GetValue(const char* key) override;
  const int32_t* GetBoolList(const char* key, int32_t* count) override;
  int32_t GetBool(const char* key) override;
  const uint32_t* GetNumberList(const char* key, int32_t* count) override;
  uint32_t GetNumber(const char* key) override;
  I_ItemProperty* const* GetItemList(const char* key, int32_t* count) override;
  I_ItemProperty* GetItem(const char* key) override;
  int32_t GetBoolEx(const char* key, int32_t* found) override;
  uint32_t GetNumberEx(const char* key, int32_t* valid) override;

  // The file attached to this object's own multi-file INI; null for child
  // objects and for an object without a file.
  virtual I_CUIniFile* GetIniFile();
  // The same as GetValue.
  virtual const char* GetText(const char* key);

  virtual ~C_ItemProperty();

 private:
  // A child reading through `reader`. `inheritor` is the object whose "ISA"
  // named it, null for referenced items.
  C_ItemProperty(C_CUMultiIniFile* reader, const char* name, const C_ItemProperty* inheritor);

  bool HasFile();
  void LoadParents();
  bool OnInheritorChain(const std::string& name) const;
  C_ItemProperty* NewChild(const std::string& name, const C_ItemProperty* inheritor);
  C_ItemProperty* EmptyItem();

  // What the object has read and made. It is created by the first read, so
  // an object that is only asked whether it exists (as most of those the
  // store keeps for the process are) stays small.
  struct Cache {
    std::map<std::string, C_CUString> values;
    std::vector<std::pair<std::string, C_ItemProperty*>> parents;
    bool parents_loaded = false;
    std::map<std::string, I_ItemProperty*> items;
    std::unique_ptr<C_ItemProperty> empty_item;
    std::map<std::string, std::vector<uint32_t>> number_lists;
    std::map<std::string, std::vector<const char*>> text_lists;
    std::map<std::string, std::vector<I_ItemProperty*>> item_lists;
    std::map<std::string, std::vector<int32_t>> bool_lists;
    std::vector<std::unique_ptr<C_ItemProperty>> children;
    // Item name -> the child created last for it.
    std::map<std::string, C_ItemProperty*> child_index;
    // Owns the texts of the text lists; a deque keeps them in place.
    std::deque<std::string> text_pool;
  };
  Cache& cache();

  std::unique_ptr<Cache> cache_;
  C_CUString name_;
  C_CUMultiIniFile own_ini_;
  C_CUMultiIniFile* reader_;
  const C_ItemProperty* inheritor_ = nullptr;
};

}  // namespace malvirex

#endif  // MALVIREX_PROPERTY_ITEM_PROPERTY_H_
