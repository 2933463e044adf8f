#include "os/os.h"

namespace malvirex {
namespace {

// Null while no test override is installed.
Os* g_override = nullptr;

}  // namespace

Os& GetOs() { return g_override != nullptr ? *g_override : NativeOs(); }

ScopedOsOverride::ScopedOsOverride(Os& replacement) : previous_(g_override) {
  g_override = &replacement;
}

ScopedOsOverride::~ScopedOsOverride() { g_override = previous_; }

}  // namespace malvirex
