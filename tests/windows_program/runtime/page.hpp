#pragma once

// The page the runtime plays: the steps of the script named by
// ZORVANE_TEST_RUNTIME_SCRIPT, run on a thread of their own from the first
// page load on, as the page's own process would. The view tells it, on the
// host's thread, what happens to its documents and what the program posts.

#include <cstdint>
#include <string>

namespace zorvane::test_runtime::page {

void document_loaded(std::uint64_t document, const std::string& uri);
void document_gone(std::uint64_t document);
// A message the program posted to the current document (JSON text).
void message_posted(std::uint64_t document, const std::string& json);

}  // namespace zorvane::test_runtime::page
