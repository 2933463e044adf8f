// The library's entry routine: the platform calls it with the library's module
// handle, a reason and a reserved word. The Windows backend's DllMain forwards
// to it; on other platforms the service layer calls it itself when the library
// is loaded (attach) and unloaded (detach).
//
// Every call stores a non-null module handle with the platform and returns 1.
// Attach creates the process-wide objects in their order (process_objects.h);
// detach runs the detach step of the process-wide services, after which the
// objects go away in the reverse order of their creation. Thread reasons do
// nothing else.
#ifndef MALVIREX_SERVICE_ENTRY_ROUTINE_H_
#define MALVIREX_SERVICE_ENTRY_ROUTINE_H_

#include <cstdint>

namespace malvirex {

// The reason codes of the platform's entry routine.
inline constexpr uint32_t kEntryProcessDetach = 0;
inline constexpr uint32_t kEntryProcessAttach = 1;
inline constexpr uint32_t kEntryThreadAttach = 2;
inline constexpr uint32_t kEntryThreadDetach = 3;

int32_t EntryRoutine(void* module, uint32_t reason, void* reserved);

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_ENTRY_ROUTINE_H_
