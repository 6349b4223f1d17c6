#pragma once

// System-wide keyboard shortcuts. A shortcut is named by its canonical text
// ("Ctrl+Alt+Space"); the service gives each combination a fixed id.

#include <cstdint>
#include <functional>
#include <string>

#include "common/result.hpp"
#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class ShortcutEvent { pressed, released };

using ShortcutHandler = std::function<void(std::uint32_t id, ShortcutEvent event)>;
// Queues a task for the program's main loop; false when the loop has ended.
using MainThreadPoster = std::function<bool(std::function<void()> task)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // The fixed id of the combination the text names, or why the text is not one.
  virtual Result<std::uint32_t> shortcut_id(const std::string& text) = 0;
  // Registers system-wide without key auto-repeat; fails when another
  // application holds the combination.
  virtual WinStatus register_shortcut(const std::string& text) = 0;
  virtual WinStatus unregister_shortcut(const std::string& text) = 0;
  // The one handler, installed at start-up. A press is delivered on the main
  // thread through `post`; its one release follows on a thread of the
  // service, only after the press has returned. No lock that registering or
  // unregistering needs is held while the handler runs.
  virtual void set_handler(ShortcutHandler handler, MainThreadPoster post) = 0;
};

}  // namespace zorvane::platform
