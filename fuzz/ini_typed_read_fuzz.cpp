// Typed reads and writes of arbitrary values: the first byte picks the check
// kind and the report mode is always silent; the rest is the value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/ini_file.h"

using malvirex::C_CUIniFile;
using malvirex::C_CUString;
using malvirex::C_CUStringList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t kind = data[0] % 8;
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

  C_CUIniFile ini("C:\\db\\fuzz.ini");
  ini.SetString("Sec", "Value", value.c_str(), 1, 0, 0);
  ini.SetString("Sec", "Path", value.c_str(), 1, 1, 0);
  ini.GetInt("Sec", "Value", -1);
  ini.GetDouble("Sec", "Value", -1.0);
  ini.GetString("Sec", "Value", kind, 0);
  ini.GetString("Sec", "Path", kind, 0);
  C_CUString out;
  ini.ReadValue("Sec", "Value", out, kind, 0);

  C_CUStringList list;
  list.Add(value.c_str());
  list.Add(value.c_str());
  ini.SetStringList("Sec", value.c_str(), &list, 1, kind & 1, 0);
  ini.GetStringList("Sec", value.c_str(), kind, 0);
  ini.SetInt("Sec", value.c_str(), static_cast<int32_t>(size), 1);
  ini.SetDouble("Sec", value.c_str(), static_cast<double>(size) / 3.0, 1);
  ini.ClearKey("Sec", value.c_str());
  ini.GetKeyName("Sec", 0);
  ini.GetErrorText();
  ini.DeleteSection("Sec");
  return 0;
}
