// The file cipher: the block form against the byte-by-byte reference, in
// memory and through files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/encrypt.h"
#include "config/pc1.h"

using malvirex::C_EncryptNewPC1;
using malvirex::DecryptConfigToTempFile;
using malvirex::DecryptedCopy;
using malvirex::kEncryptOk;
using malvirex::Pc1ReferenceRun;
using malvirex::Pc1Run;

namespace {

// 16 << 20 is 16,777,216 bytes (16 MiB), the buffer of the in-memory runs; the file runs use 64
// MiB.
constexpr size_t kMemorySize = 16 << 20;
constexpr size_t kFileSize = 64 << 20;

// The fixed seed gives every call the same bytes for a given size, so the block and reference
// forms start from equal input. Each byte is the low 8 bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 rng(42);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

void BM_Pc1Encrypt(benchmark::State& state) {
  std::vector<uint8_t> data = RandomBytes(kMemorySize);
  for (auto _ : state) {
    // A new run per iteration starts again from the key, so key setup is part of the timed work.
    // Source and destination are the same buffer: each iteration encrypts the previous one's
    // output, and only the length stays constant.
    Pc1Run run("bench key");
    run.Encrypt(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Pc1Encrypt);

void BM_Pc1Decrypt(benchmark::State& state) {
  // The input is random bytes, not the output of an encryption; the loop measures speed and does
  // not check the plaintext.
  std::vector<uint8_t> data = RandomBytes(kMemorySize);
  for (auto _ : state) {
    Pc1Run run("bench key");
    run.Decrypt(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Pc1Decrypt);

void BM_ReferenceEncrypt(benchmark::State& state) {
  std::vector<uint8_t> data = RandomBytes(kMemorySize);
  for (auto _ : state) {
    Pc1ReferenceRun run("bench key");
    // One run object takes the whole buffer, one call per byte, in buffer order.
    for (uint8_t& b : data) b = run.EncryptByte(b);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ReferenceEncrypt);

void BM_ReferenceDecrypt(benchmark::State& state) {
  std::vector<uint8_t> data = RandomBytes(kMemorySize);
  for (auto _ : state) {
    Pc1ReferenceRun run("bench key");
    for (uint8_t& b : data) b = run.DecryptByte(b);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ReferenceDecrypt);

// Whole files of the current layout through the OS layer.
struct FileSet {
  FileSet() {
    folder = std::filesystem::temp_directory_path() / "malvirex_cipher_bench";
    std::filesystem::create_directories(folder);
    plain = (folder / "plain.ini").string();
    encrypted = (folder / "plain.wenc").string();
    std::vector<uint8_t> data = RandomBytes(kFileSize);
    FILE* out = std::fopen(plain.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    // Closing flushes the buffered bytes, which must happen before EncryptFile opens the file by
    // its path.
    std::fclose(out);
    C_EncryptNewPC1 cipher;
    cipher.EncryptFile(plain.c_str(), encrypted.c_str(), "pw", nullptr);
  }
  // Also removes out.wenc, which BM_EncryptFile writes into this folder.
  ~FileSet() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  std::string plain;
  std::string encrypted;
};

// Built on the first call, so runs filtered to the in-memory benchmarks write no files; destroyed
// at normal process exit.
FileSet& Files() {
  static FileSet files;
  return files;
}

void BM_EncryptFile(benchmark::State& state) {
  // Fetched before the loop, which keeps the creation of the files out of the timing.
  FileSet& files = Files();
  std::string out = (files.folder / "out.wenc").string();
  for (auto _ : state) {
    C_EncryptNewPC1 cipher;
    if (cipher.EncryptFile(files.plain.c_str(), out.c_str(), "pw", nullptr) != kEncryptOk) {
      state.SkipWithError("EncryptFile failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_EncryptFile)->Unit(benchmark::kMillisecond);

void BM_DecryptFile(benchmark::State& state) {
  FileSet& files = Files();
  for (auto _ : state) {
    // Declared inside the loop, so the copy's destruction is timed with each iteration.
    DecryptedCopy copy;
    if (DecryptConfigToTempFile(files.encrypted.c_str(), "pw", &copy) != kEncryptOk) {
      state.SkipWithError("decryption failed");
    }
  }
  // Counts the plain size, as BM_EncryptFile does, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
