#include "service/entry_routine.h"

#include "os/os.h"
#include "service/process_objects.h"
#include "service/process_services.h"

namespace malvirex {

int32_t EntryRoutine(void* module, uint32_t reason, void*) {
  // Only the Windows loader knows the handle; elsewhere the backend finds the
  // library's own module by itself and the call passes null.
  if (module != nullptr) GetOs().SetOwnModule(module);
  if (reason == kEntryProcessAttach) {
    ConstructProcessObjects();
  } else if (reason == kEntryProcessDetach) {
    DetachProcessServices();
  }
  return 1;
}

}  // namespace malvirex

#if defined(_WIN32)

// The loader's entry point; the CRT runs the library's static destructors
// after its process detach call returns.
extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
  return malvirex::EntryRoutine(module, static_cast<uint32_t>(reason), reserved);
}

#else
namespace {

// Stands in for the Windows loader's calls of the entry routine. Its
// constructor creates the process-wide objects, so it finishes after them and,
// as a static object, is destroyed before them: the detach step runs while
// every process-wide object is still alive.
class LoadTimeEntry {
 public:
  LoadTimeEntry() { malvirex::EntryRoutine(nullptr, malvirex::kEntryProcessAttach, nullptr); }
  ~LoadTimeEntry() { malvirex::EntryRoutine(nullptr, malvirex::kEntryProcessDetach, nullptr); }
  LoadTimeEntry(const LoadTimeEntry&) = delete;
  LoadTimeEntry& operator=(const LoadTimeEntry&) = delete;
};

LoadTimeEntry load_time_entry;

}  // namespace
#endif
