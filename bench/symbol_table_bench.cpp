// The per-section key tables of the INI engine, used as the engine uses
// them, over 4096 tables at a time so that the tables' own memory counts as
// it does in a loaded database. The argument is the keys per table: most
// sections of a chip database hold 1 to 10 keys, a few dozen some, a chip
// list thousands. items_per_second counts keys.
//
// BM_Build: a table made and filled as a section's first read fills it
// (room reserved, each key looked up, then inserted unlooked). BM_BuildWalk:
// the same, then every key by position (GetEntryAt), as a host enumerating a
// section it has just read. BM_Walk: GetFirst/GetNextEntry over tables built
// once. BM_LookupHit, BM_LookupMiss: keys that are, and are not, in the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/symbol_hash.h"
#include "config/symbol_table.h"

using malvirex::C_IniSymbolTab;
using malvirex::KeyFingerprint;
using malvirex::SymbolHash;
using malvirex::SymbolRecord;

namespace {

constexpr size_t kTables = 4096;

// The keys of every table, one after another, and their hashes.
struct Keys {
  std::vector<std::string> texts;
  std::vector<SymbolRecord> records;
  std::vector<uint32_t> hashes;
};

Keys MakeKeys(size_t per_table, const char* prefix) {
  static const char* const kStems[] = {"PinName", "ReservedAddr", "ChipItem", "OptionValue"};
  std::mt19937 rng(7);
  Keys keys;
  const size_t count = kTables * per_table;
  keys.texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    keys.texts.push_back(prefix + std::string(kStems[rng() % 4]) + std::to_string(i % per_table));
  }
  for (std::string& text : keys.texts) {
    keys.records.push_back(SymbolRecord{text.data(), nullptr});
    keys.hashes.push_back(SymbolHash(text.c_str()));
  }
  return keys;
}

void Fill(C_IniSymbolTab& table, Keys& keys, size_t first, size_t count) {
  table.ReserveEntries(static_cast<uint32_t>(count));
  for (size_t i = first; i < first + count; ++i) {
    SymbolRecord* record = &keys.records[i];
    const uint32_t fingerprint =
        table.UsesFingerprints() ? KeyFingerprint(record->key, std::strlen(record->key)) : 0;
    if (table.LookupHashed(record, keys.hashes[i], fingerprint) == nullptr) {
      table.InsertAbsentHashed(record, keys.hashes[i], fingerprint);
    }
  }
}

std::vector<std::unique_ptr<C_IniSymbolTab>> Build(Keys& keys, size_t per_table) {
  std::vector<std::unique_ptr<C_IniSymbolTab>> tables(kTables);
  for (size_t t = 0; t < kTables; ++t) {
    tables[t] = std::make_unique<C_IniSymbolTab>(nullptr);
    Fill(*tables[t], keys, t * per_table, per_table);
  }
  return tables;
}

void SetItems(benchmark::State& state, size_t per_table) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTables * per_table));
}

void BM_Build(benchmark::State& state) {
  const auto per_table = static_cast<size_t>(state.range(0));
  Keys keys = MakeKeys(per_table, "");
  for (auto _ : state) {
    auto tables = Build(keys, per_table);
    benchmark::DoNotOptimize(tables.data());
  }
  SetItems(state, per_table);
}

void BM_BuildWalk(benchmark::State& state) {
  const auto per_table = static_cast<size_t>(state.range(0));
  Keys keys = MakeKeys(per_table, "");
  for (auto _ : state) {
    auto tables = Build(keys, per_table);
    for (auto& table : tables) {
      for (uint32_t i = 0; i < per_table; ++i) benchmark::DoNotOptimize(table->GetEntryAt(i));
    }
  }
  SetItems(state, per_table);
}

void BM_Walk(benchmark::State& state) {
  const auto per_table = static_cast<size_t>(state.range(0));
  Keys keys = MakeKeys(per_table, "");
  auto tables = Build(keys, per_table);
  for (auto _ : state) {
    for (auto& table : tables) {
      for (void* e = table->GetFirst(); e != nullptr; e = table->GetNextEntry()) {
        benchmark::DoNotOptimize(e);
      }
    }
  }
  SetItems(state, per_table);
}

void Lookups(benchmark::State& state, const char* probe_prefix) {
  const auto per_table = static_cast<size_t>(state.range(0));
  Keys keys = MakeKeys(per_table, "");
  auto tables = Build(keys, per_table);
  Keys probes = MakeKeys(per_table, probe_prefix);
  for (auto _ : state) {
    for (size_t t = 0; t < kTables; ++t) {
      for (size_t i = t * per_table; i < (t + 1) * per_table; ++i) {
        benchmark::DoNotOptimize(tables[t]->LookupHashed(&probes.records[i], probes.hashes[i]));
      }
    }
  }
  SetItems(state, per_table);
}

void BM_LookupHit(benchmark::State& state) { Lookups(state, ""); }
void BM_LookupMiss(benchmark::State& state) { Lookups(state, "x"); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int keys : {3, 10, 40, 200}) b->Arg(keys);
}

BENCHMARK(BM_Build)->Apply(Sizes);
BENCHMARK(BM_BuildWalk)->Apply(Sizes);
BENCHMARK(BM_Walk)->Apply(Sizes);
BENCHMARK(BM_LookupHit)->Apply(Sizes);
BENCHMARK(BM_LookupMiss)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
