// The properties of one chip item in an item property file
// (GetServiceInstance id 9).
//
// Objects from the service belong to the library's property store: the host
// must not Release them. Only the result of Clone belongs to the caller, who
// ends it with its Release. Texts and arrays returned point into the object
// and stay valid until it is destroyed; item objects returned belong to the
// object that returned them. Answers are computed once per key and cached.
//
// A missing key reads as: null (GetValue), 0 (booleans), 0xFFFFFFFF (numbers),
// null with *count 0 (lists), the empty item (GetItem).
#ifndef MALVIREX_ITEM_PROPERTY_H_
#define MALVIREX_ITEM_PROPERTY_H_

#include <cstdint>

class I_ItemProperty {
 public:
  // Destroys the object and everything it handed out.
  virtual void Release() = 0;
  // A new top-level object for the same file and item, owned by the caller.
  virtual I_ItemProperty* Clone() = 0;
  virtual int32_t Exists() = 0;
  virtual const char* GetName() = 0;
  // 1 when the object is that item or inherits from it.
  virtual int32_t IsA(const char* item) = 0;
  virtual const char* const* GetListValue(const char* key, int32_t* count) = 0;
  virtual const char* GetValue(const char* key) = 0;
  virtual const int32_t* GetBoolList(const char* key, int32_t* count) = 0;
  virtual int32_t GetBool(const char* key) = 0;
  virtual const uint32_t* GetNumberList(const char* key, int32_t* count) = 0;
  virtual uint32_t GetNumber(const char* key) = 0;
  virtual I_ItemProperty* const* GetItemList(const char* key, int32_t* count) = 0;
  // Never null.
  virtual I_ItemProperty* GetItem(const char* key) = 0;
  // *found (when given) becomes 0 for an empty or missing value, else 1.
  virtual int32_t GetBoolEx(const char* key, int32_t* found) = 0;
  // *valid (when given) becomes 1 when the whole value is a number.
  virtual uint32_t GetNumberEx(const char* key, int32_t* valid) = 0;
};

#endif  // MALVIREX_ITEM_PROPERTY_H_
