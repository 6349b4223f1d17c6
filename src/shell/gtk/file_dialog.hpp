#pragma once

#include <gtk/gtk.h>

#include "shell/backend.hpp"

namespace zorvane::shell::gtk {

// Runs a native open or save dialog, modal to `parent` when given; `done`
// runs once on the main loop with a path, a list of paths or null.
void run_file_dialog(GtkWindow* parent, FileDialogKind kind, FileDialogOptions options, FileDialogDone done);

}  // namespace zorvane::shell::gtk
