#include "os/os.h"

namespace malvirex {
namespace {

// Null while no test override is installed.
Os* g_override = nullptr;

// The backend is made as the library is loaded, before any of the objects
// the library keeps for the process (each made on first use), so that it is
// destroyed after all of them: the files they hold give their memory back
// through it at exit.
[[maybe_unused]] Os& g_native_first = NativeOs();

}  // namespace

Os& GetOs() { return g_override != nullptr ? *g_override : NativeOs(); }

ScopedOsOverride::ScopedOsOverride(Os& replacement) : previous_(g_override) {
  g_override = &replacement;
}

ScopedOsOverride::~ScopedOsOverride() { g_override = previous_; }

}  // namespace malvirex
