#pragma once

// What the program did to the runtime and what the page saw, one JSON object
// a line, in the file named by ZORVANE_TEST_RUNTIME_LOG; each line is
// flushed at once, since the test reads the file while the program runs.

#include <nlohmann/json.hpp>
#include <string>

namespace zorvane::test_runtime {

// Writes {"event": event, ...fields}.
void record(const std::string& event, nlohmann::json fields = nlohmann::json::object());
// An environment variable of the test, empty when unset.
std::string test_setting(const char* name);

}  // namespace zorvane::test_runtime
