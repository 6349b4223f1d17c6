#pragma once

// The messages between the shell's windows and the module it gives their web
// processes. Plain C strings: the module is built apart from the shell and
// shares nothing with it but this header.

namespace zorvane::shell::gtk {

// The folder, beside the binary that holds the shell, from which each web
// process loads its modules.
inline constexpr const char* kWebExtensionsFolder = "web-extensions";

// Window → web process: the page has settled; give freed heap back to the system.
inline constexpr const char* kReleaseMemoryMessage = "zorvane.release-memory";
// Web process → window: done; the parameter ("t") is how many bytes its
// resident set shrank by.
inline constexpr const char* kMemoryReleasedMessage = "zorvane.memory-released";

}  // namespace zorvane::shell::gtk
