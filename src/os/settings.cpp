/*
 * Looks the value up through GetOs(); a null name gives the fallback, a null fallback an empty
 * string.
 */
#include "os/settings.h"

#include "os/os.h"

namespace malvirex {

std::string ReadSetting(const char* name, const char* fallback) {
  std::string value;
  if (name != nullptr && GetOs().ReadEnvironment(name, &value) && !value.empty()) return value;
  return std::string(fallback != nullptr ? fallback : "");
}

}  // namespace malvirex
