/*
 * Returns the environment variable's value, or the fallback when it is unset or empty; null
 * arguments are accepted.
 */
#include "platform/settings.h"

#include <cstdlib>

namespace malvirex {

std::string ReadSetting(const char* name, const char* fallback) {
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value != nullptr && *value != '\0') return std::string(value);
  return std::string(fallback != nullptr ? fallback : "");
}

}  // namespace malvirex
