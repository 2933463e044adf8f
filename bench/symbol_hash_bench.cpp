// The key hash of the INI loader: two scalar chains side by side against the
// vector batch, given a few keys a call as the loader hands over a section's
// pending keys. items_per_second counts keys. The second argument is the keys'
// shape: 0 the chip database's usual mix ("PinName12", "ReservedAddr7",
// "ChipItem1234", "OptionValue31": 8 to 16 bytes), 1 keys of 4 to 10 bytes
// (no full 12-byte block), 2 keys of 13 to 19 bytes (one block each).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "config/symbol_table.h"

using malvirex::SymbolHashPadded;
using malvirex::SymbolHashPaddedBatch;

namespace {

constexpr size_t kKeys = 4096;
constexpr size_t kPadding = 16;

// The keys lie one after another in one block, each ended by a NUL, as the
// loader keeps them, with the padding the batch reads at the block's end.
struct KeyBlock {
  std::string text;
  std::vector<const char*> keys;
  std::vector<size_t> lengths;
};

KeyBlock MakeKeys(int shape) {
  static const char* const kStems[3][4] = {
      {"PinName", "ReservedAddr", "ChipItem", "OptionValue"},
      {"Pin", "Addr", "Item", "Option"},
      {"PinNameLong", "ReservedAddres", "ChipItemName", "OptionValues"}};
  std::mt19937 rng(5);
  KeyBlock b;
  std::vector<size_t> offsets;
  for (size_t i = 0; i < kKeys; ++i) {
    const std::string key = kStems[shape][rng() % 4] + std::to_string(rng() % 10000);
    offsets.push_back(b.text.size());
    b.lengths.push_back(key.size());
    b.text += key;
    b.text += '\0';
  }
  b.text.append(kPadding, '\0');
  for (size_t offset : offsets) b.keys.push_back(b.text.data() + offset);
  return b;
}

const KeyBlock& Keys(int64_t shape) {
  static const KeyBlock blocks[3] = {MakeKeys(0), MakeKeys(1), MakeKeys(2)};
  return blocks[shape];
}

void BM_Single(benchmark::State& state) {
  const KeyBlock& b = Keys(state.range(0));
  std::vector<uint32_t> hashes(kKeys);
  for (auto _ : state) {
    for (size_t i = 0; i < kKeys; ++i) hashes[i] = SymbolHashPadded(b.keys[i], b.lengths[i]);
    benchmark::DoNotOptimize(hashes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_Single)->Arg(0);

// range(1) keys a call: 8 is a full section's pending keys; 2 is the
// paired scalar form the batch takes for too few keys to fill a vector.
void BM_Batch(benchmark::State& state) {
  const KeyBlock& b = Keys(state.range(0));
  const auto per_call = static_cast<size_t>(state.range(1));
  const size_t keys = kKeys / per_call * per_call;
  std::vector<uint32_t> hashes(kKeys);
  for (auto _ : state) {
    for (size_t i = 0; i < keys; i += per_call) {
      SymbolHashPaddedBatch(&b.keys[i], &b.lengths[i], per_call, &hashes[i]);
    }
    benchmark::DoNotOptimize(hashes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys));
}
BENCHMARK(BM_Batch)
    ->Args({0, 8})
    ->Args({1, 8})
    ->Args({2, 8})
    ->Args({0, 4})
    ->Args({0, 3})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({2, 2});

}  // namespace

BENCHMARK_MAIN();
