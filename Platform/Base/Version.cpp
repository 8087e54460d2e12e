#include "Base/Version.h"
namespace base {
const char* kinrollVersion() { return "0.1.0"; }
}  // namespace base
