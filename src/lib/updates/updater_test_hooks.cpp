#include "lib/updates/update_commands.hpp"

// Alone in its file: a test build also links the program once without the
// hooks, from this file compiled without the option, so that a run of the
// program as it ships can be tested beside the test build.

namespace zorvane::lib {

bool updater_test_overrides_allowed() {
#if defined(ZORVANE_UPDATER_TEST_HOOKS)
  return true;
#else
  return false;
#endif
}

}  // namespace zorvane::lib
