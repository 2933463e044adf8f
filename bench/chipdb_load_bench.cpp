// Load of a generated chip database of 10,000 chip items (100 series of 100
// chip items, one chip item list each), the first lookup of a chip item
// (which reads its series and the chip item) and a repeated lookup.
//
// The counter "series_loaded" shows that a first lookup reads exactly one
// series, however large the database.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chipdb/chip_item_list_info.h"
#include "chipdb/chip_series_info.h"
#include "config/ini_file.h"
#include "service/chip_info_mgr.h"

using malvirex::C_ChipInfoMgr;
using malvirex::C_ChipItemInfo;
using malvirex::C_ChipSeriesInfo;
using malvirex::C_ChipSeriesInfoMgr;
using malvirex::C_CUIniFile;
using malvirex::ProcessChipItemListInfoMgr;

namespace {

constexpr int kSeries = 100;
constexpr int kItemsPerSeries = 100;

std::string ItemName(int series, int item) {
  char name[32];
  std::snprintf(name, sizeof name, "C%03d%03d", series, item);
  return name;
}

// Writes the database once per process and returns its path.
const std::string& DatabasePath() {
  static const std::string path = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "malvirex_chipdb_bench.ini";
    std::ofstream out(file, std::ios::binary);
    out << "[Chip_Info]\n";
    for (int s = 0; s < kSeries; ++s) out << "ChipSeries" << s + 1 << "=Series" << s << "\n";
    out << "[Chip_Item_List]\n";
    for (int s = 0; s < kSeries; ++s) out << "List" << s + 1 << "=List" << s << "\n";
    for (int s = 0; s < kSeries; ++s) {
      out << "[List" << s << "]\nSupportProjectType1=1,2\n";
      for (int i = 0; i < kItemsPerSeries; ++i) {
        out << "ChipItem" << i + 1 << "=" << ItemName(s, i) << "\n";
      }
      out << "[Series" << s << "]\nName=Series " << s << "\nChipItemList1=List" << s
          << "\nROMCodeStartAddr=0x8000,0\nBankType=1\nGeneralBankSize=0x8000\n"
          << "ProgramInfoSection=Program" << s << "\nDebuggerInfoSection=Debug" << s << "\n"
          << "[Program" << s << "]\nStackStartAddr=0x80,0xFF\n"
          << "[Debug" << s << "]\nProgramMemoryTableID=" << s << "\n";
      for (int i = 0; i < kItemsPerSeries; ++i) {
        out << "[" << ItemName(s, i) << "]\nChipItemID=" << s * 1000 + i << "\n";
      }
    }
    out << "[Module_List]\nModule1=M\n[M]\nModuleName=Kit\nChipItemList1=List0\n"
        << "[Interchang_Chip_Info]\nGroup1=1,2,List0,List1\n";
    return file.string();
  }();
  return path;
}

// A parsed database with its chip item lists and series index, as the
// chip information manager's Load leaves it.
struct LoadedDb {
  LoadedDb() : file(DatabasePath().c_str()) {
    file.Load();
    ProcessChipItemListInfoMgr().Load(file);
    series.Load(file);
  }
  C_CUIniFile file;
  C_ChipSeriesInfoMgr series;
};

void BM_ChipInfoMgrLoad(benchmark::State& state) {
  DatabasePath();
  for (auto _ : state) {
    auto mgr = std::make_unique<C_ChipInfoMgr>();
    if (mgr->Load(DatabasePath().c_str()) != 1) state.SkipWithError("Load failed");
    benchmark::DoNotOptimize(mgr.get());
  }
}
BENCHMARK(BM_ChipInfoMgrLoad)->Unit(benchmark::kMillisecond);

// Steps 3 and 4 of the manager's Load alone, on a file parsed once: the
// chip item lists and the series index.
void BM_ListsAndSeriesIndex(benchmark::State& state) {
  C_CUIniFile file(DatabasePath().c_str());
  file.Load();
  for (auto _ : state) {
    C_ChipSeriesInfoMgr series;
    ProcessChipItemListInfoMgr().Load(file);
    series.Load(file);
    benchmark::DoNotOptimize(series.GetIndexedItemCount());
  }
}
BENCHMARK(BM_ListsAndSeriesIndex)->Unit(benchmark::kMillisecond);

void BM_FirstLookup(benchmark::State& state) {
  const std::string name = ItemName(kSeries / 2, kItemsPerSeries / 2);
  int64_t series_loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<LoadedDb>();
    state.ResumeTiming();
    C_ChipSeriesInfo* series = nullptr;
    C_ChipItemInfo* item = nullptr;
    if (db->series.FindChipItem(name.c_str(), &series, &item) != 1) {
      state.SkipWithError("lookup failed");
    }
    benchmark::DoNotOptimize(item);
    state.PauseTiming();
    series_loaded = db->series.Count();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["series_loaded"] = static_cast<double>(series_loaded);
}
// Each iteration parses the database outside the timed part, so the count is
// fixed to keep the run short.
BENCHMARK(BM_FirstLookup)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_RepeatedLookup(benchmark::State& state) {
  LoadedDb db;
  const std::string name = ItemName(kSeries / 2, kItemsPerSeries / 2);
  C_ChipSeriesInfo* series = nullptr;
  C_ChipItemInfo* item = nullptr;
  db.series.FindChipItem(name.c_str(), &series, &item);
  for (auto _ : state) {
    if (db.series.FindChipItem(name.c_str(), &series, &item) != 1) {
      state.SkipWithError("lookup failed");
    }
    benchmark::DoNotOptimize(item);
  }
  state.counters["series_loaded"] = static_cast<double>(db.series.Count());
}
BENCHMARK(BM_RepeatedLookup);

}  // namespace

BENCHMARK_MAIN();
