// The module every web process of the shell loads: on the window's word it
// returns the heap that the page's freed layers, tiles and paint buffers left
// in the allocator's arenas, which the allocator would otherwise keep.

#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <cstdio>

#include "shell/gtk/web_extension/messages.hpp"

namespace {

using namespace zorvane::shell::gtk;

constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 256 * 1024 * 1024;

std::uint64_t resident_bytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

gboolean on_message(WebKitWebExtension* extension, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (name == nullptr || g_strcmp0(name, kReleaseMemoryMessage) != 0) return FALSE;
  const std::uint64_t before = resident_bytes();
  malloc_trim(0);
  const std::uint64_t after = resident_bytes();
  const std::uint64_t released = before > after ? before - after : 0;
  webkit_web_extension_send_message_to_context(
      extension, webkit_user_message_new(kMemoryReleasedMessage, g_variant_new_uint64(released)), nullptr,
      nullptr, nullptr);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  // Every open builds the launcher's layers, tiles and paint buffers anew, most
  // of them larger than the allocator's default mapping threshold: each one was
  // mapped, zero-filled by the kernel and unmapped again within the open. Kept
  // in the heap they are reused from one open to the next; the release above
  // gives them back once the Tessal rests.
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(&on_message), nullptr);
}
