#pragma once

// Every desktop service the program calls, bundled so that start-up creates
// one set (the simulated desktop in a Linux run) and hands it to the command
// handlers.

#include "platform/audio_endpoint.hpp"
#include "platform/child_processes.hpp"
#include "platform/controller_pads.hpp"
#include "platform/cursor.hpp"
#include "platform/desktop_session.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/monitors.hpp"
#include "platform/processes.hpp"
#include "platform/registry.hpp"
#include "platform/shell_execute.hpp"
#include "platform/shell_icons.hpp"
#include "platform/thumbnails.hpp"
#include "platform/windows.hpp"
#include "platform/windows_files.hpp"

namespace zorvane::platform {

struct Desktop {
  Windows& windows;
  Monitors& monitors;
  Cursor& cursor;
  Processes& processes;
  Thumbnails& thumbnails;
  ShellIcons& shell_icons;
  ShellExecute& shell_execute;
  Registry& registry;
  AudioEndpoint& audio;
  DesktopSession& session;
  ChildProcesses& child_processes;
  GlobalShortcuts& shortcuts;
  ControllerPads& pads;
  WindowsFiles& files;
};

}  // namespace zorvane::platform
