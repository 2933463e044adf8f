// The process-wide objects and the order in which they live.
//
// Each object is a function-level singleton behind an accessor in the layer
// that owns it, created by the accessor's first call. ConstructProcessObjects,
// run by the entry routine when the library is loaded, calls the accessors in
// the fixed order below, so that the objects come into being in that order
// and, being function-level statics, go away in the reverse order when the
// library is unloaded:
//
//   1. the registry of chip information managers (service 8);
//   2. the chip property store;
//   3. the SFR cache (service 11);
//   4. the shared chip item list manager;
//   5. the shared synthesis library manager;
//   6. the holder of the part-number manager (service 10), empty at load;
//   7. the optional companion library holder and the message handler;
//   8. the holder of the chip property loader client, empty at load.
//
// An object added to the library takes its place here by calling its accessor
// at its position in ConstructProcessObjects. Nothing may call an accessor
// from a static initialiser, since that would create the object out of order.
#ifndef MALVIREX_SERVICE_PROCESS_OBJECTS_H_
#define MALVIREX_SERVICE_PROCESS_OBJECTS_H_

namespace malvirex {

void ConstructProcessObjects();

}  // namespace malvirex

#endif  // MALVIREX_SERVICE_PROCESS_OBJECTS_H_
