// Deployment settings: values a deployment may set in the process
// environment in place of a built-in default.
#ifndef MALVIREX_OS_SETTINGS_H_
#define MALVIREX_OS_SETTINGS_H_

#include <string>

namespace malvirex {

// The value of setting `name`, or `fallback` when it is unset or empty.
// Callers that must not see a value change under them read it once.
std::string ReadSetting(const char* name, const char* fallback);

}  // namespace malvirex

#endif  // MALVIREX_OS_SETTINGS_H_
