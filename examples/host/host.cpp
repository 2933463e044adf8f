// A host of the chip database library: it loads the library at run time,
// asks it about one chip item of a chip database and prints the answers.
//
//   host [LIBRARY [MAIN_FILE [ITEM]]]
//
// LIBRARY is the shared library's path (or a bare file name, looked up as the
// system looks up libraries), MAIN_FILE the database's ChipInfo.ini; their
// defaults come from the build (the installed package's paths), else
// "libMalvirex.so" and "samples/db/ChipInfo.ini". ITEM defaults to AM5160_EXT.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>

#include "malvirex/malvirex.h"

#ifndef HOST_LIBRARY
#define HOST_LIBRARY "libMalvirex.so"
#endif
#ifndef HOST_MAIN_FILE
#define HOST_MAIN_FILE "samples/db/ChipInfo.ini"
#endif

int main(int argc, char** argv) {
  const char* library = argc > 1 ? argv[1] : HOST_LIBRARY;
  const char* main_file = argc > 2 ? argv[2] : HOST_MAIN_FILE;
  const char* chip_item = argc > 3 ? argv[3] : "AM5160_EXT";

  void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "host: %s\n", dlerror());
    return 2;
  }
  auto create = reinterpret_cast<CreateServiceInstanceFn>(dlsym(lib, "CreateServiceInstance"));
  auto get = reinterpret_cast<GetServiceInstanceFn>(dlsym(lib, "GetServiceInstance"));
  if (create == nullptr || get == nullptr) {
    std::fprintf(stderr, "host: %s is not the chip database library\n", library);
    return 2;
  }

  int status = 1;
  I_ChipInfoMgr* mgr = nullptr;
  create(1, reinterpret_cast<void**>(&mgr));  // a manager the host owns (count 1)
  if (!mgr->Load(main_file)) {
    std::fprintf(stderr, "host: cannot load %s\n", main_file);
    status = 2;
  } else if (I_ChipItemInfoObserver* item = mgr->GetChipItemInfo(chip_item)) {
    uint32_t start = 0;
    if (item->GetBankStartAddr(1, &start)) {
      std::printf("%s: bank 1 starts at 0x%04" PRIX32 "\n", chip_item, start);
    }
    item->Release();  // destroys the observer and its views
    status = 0;
  } else {
    std::fprintf(stderr, "host: no chip item %s in %s\n", chip_item, main_file);
  }
  mgr->Release();

  // The part numbers come from ChipSelectInfo.cfg in the library's own
  // folder. The manager belongs to the library: never release it.
  I_PartNoInfoMgr* part_numbers = nullptr;
  get(10, nullptr, nullptr, reinterpret_cast<void**>(&part_numbers));
  if (status == 0 && part_numbers != nullptr) {
    std::printf("%s: production name %s\n", chip_item, part_numbers->GetProductionName(chip_item));
  }

  dlclose(lib);
  return status;
}
