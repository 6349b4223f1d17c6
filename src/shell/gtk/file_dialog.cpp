/*
 * Opens GTK's native file chooser without blocking and hands the choice to a callback.
 * run_file_dialog sets up the chooser from the options, then leaves it with a heap record that
 * on_response takes over when the user answers. That handler reads the names, drops the dialog and
 * calls done, in this order, since the names come from the chooser.
 */
#include "shell/gtk/file_dialog.hpp"

#include <memory>

namespace zorvane::shell::gtk {

namespace {

// Keeps the reference from gtk_file_chooser_native_new until on_response releases it.
struct DialogRun {
  GtkFileChooserNative* dialog = nullptr;
  bool multiple = false;
  FileDialogDone done;
};

// Takes ownership of a GLib string: copies it, then frees it; null gives an empty string.
std::string take_string(char* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

void on_response(GtkNativeDialog*, gint response, gpointer run_ptr) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(run_ptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->dialog);
  // Stays null when the user cancels or a single choice has no local filename.
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (run->multiple) {
      answer = nlohmann::json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* item = names; item != nullptr; item = item->next)
        answer.push_back(take_string(static_cast<char*>(item->data)));
      // Frees only the list's nodes; take_string has already freed the names.
      g_slist_free(names);
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      answer = take_string(name);
    }
  }
  g_object_unref(run->dialog);
  run->done(std::move(answer));
}

}  // namespace

void run_file_dialog(GtkWindow* parent, FileDialogKind kind, FileDialogOptions options, FileDialogDone done) {
  const bool save = kind == FileDialogKind::save;
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.title.value_or(save ? "Save File" : "Open File");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  const bool multiple = !save && options.multiple;
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  if (options.default_path && !options.default_path->empty()) {
    const std::string& path = *options.default_path;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      // A full path names the folder and the file; a bare name only the file.
      char* folder = g_path_get_dirname(path.c_str());
      char* name = g_path_get_basename(path.c_str());
      // For the bare name "notes.txt" g_path_get_dirname gives ".", so without the '/' test the
      // dialog would be sent to the working directory.
      if (path.find('/') != std::string::npos && g_file_test(folder, G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, folder);
      // Saving may propose a name that does not exist yet; opening preselects only an existing
      // file.
      if (save)
        gtk_file_chooser_set_current_name(chooser, name);
      else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        gtk_file_chooser_set_filename(chooser, path.c_str());
      g_free(folder);
      g_free(name);
    }
  }
  for (const FileDialogFilter& filter : options.filters) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // "png" becomes "*.png"; "*" stays alone, as "*.*" would hide names without a dot.
      const std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(file_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, file_filter);
  }

  auto* run = new DialogRun{dialog, multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(&on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace zorvane::shell::gtk
