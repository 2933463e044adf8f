#include "config/property_file_source.h"

namespace malvirex {

namespace {

// A plain pointer, constant-initialised, so that it is usable before and
// after every process-wide object regardless of construction order.
PropertyFileSource* installed_source = nullptr;

}  // namespace

void SetPropertyFileSource(PropertyFileSource* source) { installed_source = source; }

PropertyFileSource* GetPropertyFileSource() { return installed_source; }

}  // namespace malvirex
