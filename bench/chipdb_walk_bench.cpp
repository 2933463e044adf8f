// Whole-database walks through the chip information manager, one database
// per run, for the scaling script (bench/scaling.py):
//
//   chipdb_walk_bench load MAIN_FILE   the manager's Load
//   chipdb_walk_bench walk MAIN_FILE   Load, then GetChipItemInfo of every
//                                      chip item once (cold), then once more
//                                      (warm)
//
// Prints "key=value" lines: the seconds of each timed step, the chip items
// asked for and found. The chip items are those of every chip item list, in
// list order, each name once. Exit status 1 when the database does not load
// or an item is not found.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "chipdb/chip_item_list_info.h"
#include "malvirex/chip_item_info_observer.h"
#include "service/chip_info_mgr.h"

using malvirex::C_ChipInfoMgr;
using malvirex::C_ChipItemListInfo;
using malvirex::ProcessChipItemListInfoMgr;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> EveryChipItem() {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const C_ChipItemListInfo* list : ProcessChipItemListInfoMgr()) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      if (seen.insert(list->StringAt(i)).second) names.emplace_back(list->StringAt(i));
    }
  }
  return names;
}

// The number of names the manager finds; each observer is released at once,
// as a host does.
size_t LookUpAll(C_ChipInfoMgr& mgr, const std::vector<std::string>& names) {
  size_t found = 0;
  for (const std::string& name : names) {
    if (I_ChipItemInfoObserver* observer = mgr.GetChipItemInfo(name.c_str())) {
      observer->Release();
      ++found;
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "walk") != 0)) {
    std::fprintf(stderr, "usage: %s load|walk MAIN_FILE\n", argv[0]);
    return 2;
  }
  auto* mgr = new C_ChipInfoMgr();
  mgr->AddRef();
  const Clock::time_point load_start = Clock::now();
  if (mgr->Load(argv[2]) != 1) {
    std::fprintf(stderr, "%s: not loaded\n", argv[2]);
    return 1;
  }
  std::printf("load_seconds=%.6f\n", SecondsSince(load_start));
  int status = 0;
  if (std::strcmp(argv[1], "walk") == 0) {
    const std::vector<std::string> names = EveryChipItem();
    const Clock::time_point cold_start = Clock::now();
    const size_t found = LookUpAll(*mgr, names);
    const double cold = SecondsSince(cold_start);
    const Clock::time_point warm_start = Clock::now();
    const size_t found_again = LookUpAll(*mgr, names);
    const double warm = SecondsSince(warm_start);
    std::printf("items=%zu\nfound=%zu\nwalk_seconds=%.6f\nwarm_walk_seconds=%.6f\n", names.size(),
                found, cold, warm);
    std::printf("warm_lookup_us=%.3f\n", names.empty() ? 0.0 : warm * 1e6 / names.size());
    if (found != names.size() || found_again != found) status = 1;
  }
  mgr->Release();
  return status;
}
