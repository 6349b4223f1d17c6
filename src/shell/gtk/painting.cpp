/*
 * Decides once at start whether WebKit should paint on the CPU, by looking for a render node in
 * the device folder.
 */
#include "shell/gtk/painting.hpp"

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zorvane::shell::gtk {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  // A missing or unreadable folder sets the error and counts as having no node.
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool apply_painting_environment(const std::filesystem::path& dri) {
  // An empty value or "0" counts as a choice against CPU painting.
  if (const char* chosen = std::getenv(kCpuPaintingVariable); chosen != nullptr)
    return *chosen != '\0' && std::strcmp(chosen, "0") != 0;
  if (has_render_node(dri)) return false;
  setenv(kCpuPaintingVariable, "1", 0);
  return true;
}

}  // namespace zorvane::shell::gtk
