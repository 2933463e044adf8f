// An Os whose library file lies where the test says, so that everything the
// library reads from its own folder comes from a folder of the test.
#ifndef MALVIREX_TESTS_SUPPORT_MODULE_OS_H_
#define MALVIREX_TESTS_SUPPORT_MODULE_OS_H_

#include <string>
#include <utility>

#include "os/os.h"

namespace malvirex {

namespace testing {

class ModuleInFolderOs : public OsWrapper {
 public:
  explicit ModuleInFolderOs(std::string module_path) : module_path_(std::move(module_path)) {}
  std::string OwnModulePath() override { return module_path_; }

 private:
  std::string module_path_;
};

}  // namespace testing

}  // namespace malvirex

#endif  // MALVIREX_TESTS_SUPPORT_MODULE_OS_H_
