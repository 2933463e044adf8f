// Loading chip-database-shaped INI files: the INI engine beside inih (with a
// handler that stores every value) and SimpleIni, and a floor that only
// reads the file and finds each line and its first "=". The engine also
// loads each file stored encrypted. With MALVIREX_BENCH_MAIN_FILE set, the
// file it names is loaded too, as MB:0.
//
// Counters: bytes_per_second is the file's size over the load time; peak_x is
// the peak of the bytes held through operator new and in the engine's large
// blocks during one load (the loaded file still alive), over the file's size
// on disk.
// Byte strings as they are: the engine does no conversion either.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <benchmark/benchmark.h>
#include <ini.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unordered_map>

#include "config/encrypt.h"
#include "config/ini_file.h"
#include "os/os.h"

using malvirex::C_CUIniFile;
using malvirex::C_EncryptNewPC1;
using malvirex::IniFilePassword;

// --- Counting allocator --------------------------------------------------------

namespace {
std::atomic<size_t> g_live_bytes{0};
std::atomic<size_t> g_peak_bytes{0};

void CountLive(size_t bytes) {
  const size_t live = g_live_bytes += bytes;
  size_t peak = g_peak_bytes.load();
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
}

void* CountedAlloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  CountLive(malloc_usable_size(p));
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  g_live_bytes -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

// The large blocks that the engine takes from the system count at their
// whole size, touched or not.
class CountingOs : public malvirex::OsWrapper {
 public:
  void* AllocateLargeBlock(size_t size) override {
    void* block = OsWrapper::AllocateLargeBlock(size);
    if (block != nullptr) CountLive(size);
    return block;
  }
  void FreeLargeBlock(void* block, size_t size) override {
    if (block != nullptr) g_live_bytes -= size;
    OsWrapper::FreeLargeBlock(block, size);
  }
};

void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

namespace fs = std::filesystem;

// --- Generated files -----------------------------------------------------------

struct GeneratedFiles {
  GeneratedFiles() {
    folder = fs::temp_directory_path() / ("ini_load_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~GeneratedFiles() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  std::map<std::string, std::string> paths;
};

GeneratedFiles& Files() {
  static GeneratedFiles files;
  return files;
}

// Sections of 10 to 40 keys of a chip item, every few hundred sections a
// chip list of thousands of numbered keys; whole-line and trailing comments,
// blank lines, varied blanks around "=".
std::string Generate(size_t target_bytes, bool crlf) {
  std::mt19937 rng(12345);
  const char* eol = crlf ? "\r\n" : "\n";
  std::string text;
  text.reserve(target_bytes + 4096);
  static const char* const kKeys[] = {"PinName",      "PortConfig", "RomStart", "RamSize",
                                      "OptionValue",  "IcePath",    "WakeUp",   "KeyMatrix",
                                      "ReservedAddr", "SynthLib",   "Bank",     "Caption"};
  static const char* const kBlanks[] = {"", " ", "  ", "\t", " \t"};
  size_t section = 0;
  while (text.size() < target_bytes) {
    ++section;
    if (section % 300 == 0) {
      text += "[ChipList_" + std::to_string(section) + "]" + eol;
      const int count = 2000 + static_cast<int>(rng() % 3000);
      for (int i = 1; i <= count; ++i) {
        text += "ChipItem" + std::to_string(i) + "=CHIP" + std::to_string(rng() % 100000) + eol;
      }
      text += eol;
      continue;
    }
    if (rng() % 4 == 0) text += std::string("; chip item ") + std::to_string(section) + eol;
    text += "[Chip_" + std::to_string(section) + "]" + eol;
    const int keys = 10 + static_cast<int>(rng() % 31);
    for (int k = 0; k < keys; ++k) {
      text += kKeys[rng() % 12];
      text += std::to_string(k);
      text += kBlanks[rng() % 5];
      text += "=";
      text += kBlanks[rng() % 5];
      switch (rng() % 4) {
        case 0:
          text += "0x" + std::to_string(rng() % 0xFFFF) + "," + std::to_string(rng() % 64);
          break;
        case 1:
          text += "P" + std::to_string(rng() % 8) + "." + std::to_string(rng() % 8);
          break;
        case 2:
          text += "lib\\speech" + std::to_string(rng() % 50) + ".bin,C:\\db\\lib\\x.bin";
          break;
        default:
          text += std::to_string(rng() % 1000000);
          break;
      }
      if (rng() % 6 == 0) text += " ; note";
      text += eol;
    }
    if (rng() % 3 == 0) text += eol;
  }
  return text;
}

// MB 0: the file that MALVIREX_BENCH_MAIN_FILE names, such as a main chip
// information file replicated to a large size.
const char* MainFile() { return std::getenv("MALVIREX_BENCH_MAIN_FILE"); }

const std::string& FilePath(size_t megabytes, bool crlf) {
  if (megabytes == 0) {
    static const std::string main_file = MainFile() != nullptr ? MainFile() : "";
    return main_file;
  }
  const std::string name = std::to_string(megabytes) + (crlf ? "mb_crlf.ini" : "mb_lf.ini");
  auto& paths = Files().paths;
  auto found = paths.find(name);
  if (found != paths.end()) return found->second;
  const std::string path = (Files().folder / name).string();
  const std::string text = Generate(megabytes << 20, crlf);
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return paths.emplace(name, path).first->second;
}

// The same file stored encrypted under the engine's password, as a database
// ships it.
const std::string& EncryptedFilePath(size_t megabytes, bool crlf) {
  const std::string& plain = FilePath(megabytes, crlf);
  const std::string name = plain + ".enc";
  auto& paths = Files().paths;
  auto found = paths.find(name);
  if (found != paths.end()) return found->second;
  C_EncryptNewPC1 cipher;
  if (cipher.EncryptFile(plain.c_str(), name.c_str(), IniFilePassword(), nullptr) != 0) {
    std::abort();
  }
  return paths.emplace(name, name).first->second;
}

// --- Runs ------------------------------------------------------------------------

template <typename LoadFn>
void RunLoad(benchmark::State& state, LoadFn load, bool encrypted = false) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const bool crlf = state.range(1) != 0;
  // Rates and memory are over the plain file's size for both forms.
  const auto file_size = static_cast<double>(fs::file_size(FilePath(megabytes, crlf)));
  const std::string& path =
      encrypted ? EncryptedFilePath(megabytes, crlf) : FilePath(megabytes, crlf);
  size_t peak = 0;
  for (auto _ : state) {
    const size_t base = g_live_bytes.load();
    g_peak_bytes = base;
    load(path);
    peak = std::max(peak, g_peak_bytes.load() - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file_size));
  state.counters["peak_x"] = static_cast<double>(peak) / file_size;
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

void BM_Malvirex(benchmark::State& state) {
  RunLoad(state, [](const std::string& path) {
    C_CUIniFile ini(path.c_str());
    if (!ini.Load()) std::abort();
    benchmark::DoNotOptimize(ini.GetSectionCount());
  });
}

// Decrypted into a temporary file, which is then parsed and removed.
void BM_MalvirexEncrypted(benchmark::State& state) {
  RunLoad(
      state,
      [](const std::string& path) {
        C_CUIniFile ini(path.c_str());
        if (!ini.Load()) std::abort();
        benchmark::DoNotOptimize(ini.GetSectionCount());
      },
      true);
}

using InihStore = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

int InihHandler(void* user, const char* section, const char* name, const char* value) {
  (*static_cast<InihStore*>(user))[section][name] = value;
  return 1;
}

void BM_Inih(benchmark::State& state) {
  RunLoad(state, [](const std::string& path) {
    InihStore store;
    if (ini_parse(path.c_str(), InihHandler, &store) < 0) std::abort();
    benchmark::DoNotOptimize(store.size());
  });
}

void BM_SimpleIni(benchmark::State& state) {
  RunLoad(state, [](const std::string& path) {
    CSimpleIniA ini;
    if (ini.LoadFile(path.c_str()) < 0) std::abort();
    benchmark::DoNotOptimize(&ini);
  });
}

// Reads the file in 256 KB blocks and finds each line and its first "=".
void MemchrPass(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) std::abort();
  static char buffer[1 << 18];
  size_t lines = 0;
  size_t equals = 0;
  size_t carry = 0;
  for (;;) {
    const size_t got = std::fread(buffer + carry, 1, sizeof(buffer) - carry, in);
    const size_t end = carry + got;
    if (end == 0) break;
    size_t begin = 0;
    for (;;) {
      const auto* lf = static_cast<const char*>(std::memchr(buffer + begin, '\n', end - begin));
      if (lf == nullptr) break;
      const size_t stop = static_cast<size_t>(lf - buffer);
      if (std::memchr(buffer + begin, '=', stop - begin) != nullptr) ++equals;
      ++lines;
      begin = stop + 1;
    }
    carry = end - begin;
    std::memmove(buffer, buffer + begin, carry);
    if (got == 0) break;
  }
  std::fclose(in);
  benchmark::DoNotOptimize(lines + equals);
}

void BM_MemchrFloor(benchmark::State& state) { RunLoad(state, MemchrPass); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t mb : {1, 8, 64}) {
    for (int64_t crlf : {0, 1}) b->Args({mb, crlf});
  }
  if (MainFile() != nullptr) b->Args({0, 0});
  b->ArgNames({"MB", "crlf"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Malvirex)->Apply(Sizes);
BENCHMARK(BM_MalvirexEncrypted)->Apply(Sizes);
BENCHMARK(BM_Inih)->Apply(Sizes);
BENCHMARK(BM_SimpleIni)->Apply(Sizes);
BENCHMARK(BM_MemchrFloor)->Apply(Sizes);

// Resident bytes of the process, in kB: the current ones and the high-water
// mark.
void ReadResident(long* current_kb, long* peak_kb) {
  *current_kb = *peak_kb = 0;
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return;
  char line[256];
  while (std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) *current_kb = std::atol(line + 6);
    if (std::strncmp(line, "VmHWM:", 6) == 0) *peak_kb = std::atol(line + 6);
  }
  std::fclose(status);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// --fresh-load FILE: one memchr pass over the file, then one load of it, in
// this process's fresh heap, as a host's first load meets it. The resident
// peak counts every page the load touched, whoever allocated it.
int FreshLoad(const char* path) {
  const auto file_size = static_cast<double>(fs::file_size(path));
  auto start = std::chrono::steady_clock::now();
  MemchrPass(path);
  const double memchr_ms = MillisecondsSince(start);
  long resident_kb = 0;
  long peak_kb = 0;
  ReadResident(&resident_kb, &peak_kb);
  start = std::chrono::steady_clock::now();
  auto* ini = new C_CUIniFile(path);
  if (!ini->Load()) {
    std::fprintf(stderr, "%s: not loaded\n", path);
    return 1;
  }
  const double load_ms = MillisecondsSince(start);
  long after_kb = 0;
  ReadResident(&after_kb, &peak_kb);
  std::printf("memchr_ms=%.3f\nload_ms=%.3f\nratio=%.2f\nsections=%d\npeak_rss_x=%.2f\n", memchr_ms,
              load_ms, load_ms / memchr_ms, ini->GetSectionCount(),
              static_cast<double>(peak_kb - resident_kb) * 1024.0 / file_size);
  delete ini;
  return 0;
}

// --first-touch BYTES: the first write of BYTES of fresh memory, taken as a
// load takes it (one large block from the system), with nothing else done.
// Run beside --fresh-load, with the load's peak, it tells what the machine
// charges for memory from what the loader does with it. On a VM whose host
// takes back free guest memory, the first touch after a pause of a few
// seconds costs many times more than the next.
int FirstTouch(const char* bytes_text) {
  const auto size = static_cast<size_t>(std::strtoull(bytes_text, nullptr, 10));
  if (size == 0) {
    std::fprintf(stderr, "--first-touch: a size in bytes\n");
    return 1;
  }
  malvirex::Os& os = malvirex::GetOs();
  const auto start = std::chrono::steady_clock::now();
  auto* block = static_cast<char*>(os.AllocateLargeBlock(size));
  if (block == nullptr) {
    std::fprintf(stderr, "--first-touch: no block of %zu bytes\n", size);
    return 1;
  }
  for (size_t at = 0; at < size; at += 4096) block[at] = 1;
  const double touch_ms = MillisecondsSince(start);
  os.FreeLargeBlock(block, size);
  std::printf("first_touch_ms=%.3f\nbytes=%zu\n", touch_ms, size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CountingOs counting_os;
  malvirex::ScopedOsOverride counted(counting_os);
  if (argc == 3 && std::strcmp(argv[1], "--fresh-load") == 0) return FreshLoad(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--first-touch") == 0) return FirstTouch(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
