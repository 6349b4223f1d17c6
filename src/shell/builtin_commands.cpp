/*
 * Implements the shell's built-in commands and the table that maps their names to handlers. A
 * handler reads its arguments through CommandArgs, calls the core or its backend, and answers
 * through the invocation's responder. A bad argument leaves a handler as an exception, which
 * Core::decide turns into a rejection. The file dialogs are the exception to answering before
 * returning: their responder travels with the callback.
 */
#include <utility>

#include "shell/command_args.hpp"
#include "shell/core.hpp"

namespace zorvane::shell::detail {
namespace {

void answer_text(Invocation& invocation, const std::string& text) { invocation.responder.resolve(text); }

// Answers with the subscription id, which the page must pass back as eventId to unlisten. Both
// arguments are read and the event name validated before subscribe, so a refused call leaves no
// subscription behind.
void listen(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  std::string event = args.text("event");
  if (Status valid = validate_event_name(event); !valid) args.fail("event", valid.error());
  const std::uint64_t handler = args.id("handler");
  const std::uint64_t id = core.subscribe(std::move(event), invocation.window_label, handler);
  invocation.responder.resolve(id);
}

void unlisten(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  const std::string event = args.text("event");
  const std::uint64_t id = args.id("eventId");
  // The calling window's label is part of the match, so an id that belongs to another window
  // removes nothing. The page gets null either way.
  core.unsubscribe(event, invocation.window_label, id);
  invocation.responder.resolve(nullptr);
}

void emit(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  const std::string event = args.text("event");
  const nlohmann::json* payload = args.optional_value("payload");
  // A payload that was left out and an explicit null both reach the listeners as null.
  const nlohmann::json value = payload == nullptr ? nlohmann::json(nullptr) : *payload;
  if (Status status = core.emit(event, value); !status)
    return (void)invocation.responder.reject(status.error());
  invocation.responder.resolve(nullptr);
}

// Turns the optional "options" object into dialog options. A missing or null object, or a missing
// or null field, keeps the defaults of FileDialogOptions; a field of the wrong kind throws. Keys
// not looked up here are ignored.
FileDialogOptions dialog_options(const CommandArgs& args) {
  FileDialogOptions options;
  const nlohmann::json* found = args.optional_value("options");
  if (found == nullptr || found->is_null()) return options;
  const nlohmann::json& json = *found;
  if (!json.is_object()) args.fail_type("options", json, "an object");

  const auto optional_text = [&](const char* key, std::optional<std::string>& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_string()) args.fail_type("options", *it, std::string("a string for ") + key);
    out = it->get<std::string>();
  };
  const auto flag = [&](const char* key, bool& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_boolean()) args.fail_type("options", *it, std::string("a boolean for ") + key);
    out = it->get<bool>();
  };
  optional_text("title", options.title);
  optional_text("defaultPath", options.default_path);
  flag("directory", options.directory);
  flag("multiple", options.multiple);

  if (const auto filters = json.find("filters"); filters != json.end() && !filters->is_null()) {
    if (!filters->is_array()) args.fail_type("options", *filters, "an array of filters");
    for (const nlohmann::json& item : *filters) {
      FileDialogFilter filter;
      const auto name = item.is_object() ? item.find("name") : item.end();
      const auto extensions = item.is_object() ? item.find("extensions") : item.end();
      // The order of the tests matters: the iterators are dereferenced after the comparison with
      // end() has passed. {"name": "Images", "extensions": ["png"]} is accepted, while {"name":
      // "Images"} throws and the whole dialog call is refused.
      if (!item.is_object() || name == item.end() || !name->is_string() || extensions == item.end() ||
          !extensions->is_array())
        args.fail_type("options", item, "a filter with a name and a list of extensions");
      filter.name = name->get<std::string>();
      for (const nlohmann::json& extension : *extensions) {
        if (!extension.is_string()) args.fail_type("options", extension, "an extension string");
        filter.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

void file_dialog(Core& core, Invocation& invocation, FileDialogKind kind) {
  // Options are parsed while the invocation still holds its responder; were it moved away first,
  // decide could not answer an argument error through it.
  FileDialogOptions options = dialog_options(CommandArgs(invocation));
  // Held through a shared pointer so that copies of the callback share one responder, which lives
  // until the last copy is gone.
  auto responder = std::make_shared<Responder>(std::move(invocation.responder));
  core.backend().show_file_dialog(invocation.window_label, kind, std::move(options),
                                  [responder](Result<nlohmann::json> chosen) {
                                    if (chosen)
                                      responder->resolve(*chosen);
                                    else
                                      responder->reject(chosen.error());
                                  });
}

// Runs a NativeWindow operation, given as a member pointer, on the window the call came from. The
// page cannot name another window, because the label is taken from the invocation and not from the
// arguments.
void on_calling_window(Core& core, Invocation& invocation, Status (NativeWindow::*operation)()) {
  // The backend is asked only for labels the core has registered; an unregistered label and a null
  // result end in the same rejection.
  NativeWindow* window = core.window_exists(invocation.window_label)
                             ? core.backend().find_window(invocation.window_label)
                             : nullptr;
  if (window == nullptr)
    return (void)invocation.responder.reject(window_missing_text(invocation.window_label));
  Status status = (window->*operation)();
  if (!status) return (void)invocation.responder.reject(status.error());
  invocation.responder.resolve(nullptr);
}

}  // namespace

// Built on the first call and shared afterwards. Core::decide looks here after the grant check,
// and only for names in the permission catalogue, so a new entry needs a catalogue key too;
// without one its name is treated as a program command.
const std::map<std::string, BuiltinCommand, std::less<>>& builtin_commands() {
  static const std::map<std::string, BuiltinCommand, std::less<>> commands{
      {"application.identifier",
       [](Core& core, Invocation& inv) { answer_text(inv, core.context().config.identifier); }},
      {"application.name",
       [](Core& core, Invocation& inv) { answer_text(inv, core.context().config.product_name); }},
      {"application.shell_version",
       [](Core&, Invocation& inv) { answer_text(inv, std::string(kShellVersion)); }},
      {"application.version",
       [](Core& core, Invocation& inv) { answer_text(inv, core.context().config.version); }},
      {"dialog.open", [](Core& core, Invocation& inv) { file_dialog(core, inv, FileDialogKind::open); }},
      {"dialog.save", [](Core& core, Invocation& inv) { file_dialog(core, inv, FileDialogKind::save); }},
      {"event.emit", emit},
      {"event.listen", listen},
      {"event.unlisten", unlisten},
      {"window.internal_toggle_maximize",
       [](Core& core, Invocation& inv) {
         on_calling_window(core, inv, &NativeWindow::internal_toggle_maximize);
       }},
      {"window.start_dragging",
       [](Core& core, Invocation& inv) { on_calling_window(core, inv, &NativeWindow::start_dragging); }},
  };
  return commands;
}

}  // namespace zorvane::shell::detail
