#include <utility>

#include "shell/command_args.hpp"
#include "shell/core.hpp"

namespace zorvane::shell::detail {
namespace {

void answer_text(Invocation& invocation, const std::string& text) { invocation.responder.resolve(text); }

void listen(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  auto event = args.string("event");
  if (!event) return (void)invocation.responder.reject(event.error());
  if (Status valid = validate_event_name(*event); !valid)
    return (void)invocation.responder.reject(args.invalid("event", valid.error()));
  auto handler = args.unsigned_integer("handler");
  if (!handler) return (void)invocation.responder.reject(handler.error());
  const std::uint64_t id = core.subscribe(std::move(event).value(), invocation.window_label, *handler);
  invocation.responder.resolve(id);
}

void unlisten(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  auto event = args.string("event");
  if (!event) return (void)invocation.responder.reject(event.error());
  auto id = args.unsigned_integer("eventId");
  if (!id) return (void)invocation.responder.reject(id.error());
  core.unsubscribe(*event, invocation.window_label, *id);
  invocation.responder.resolve(nullptr);
}

void emit(Core& core, Invocation& invocation) {
  const CommandArgs args(invocation);
  auto event = args.string("event");
  if (!event) return (void)invocation.responder.reject(event.error());
  auto payload = args.value("payload", false);
  if (!payload) return (void)invocation.responder.reject(payload.error());
  const nlohmann::json value = *payload == nullptr ? nlohmann::json(nullptr) : **payload;
  if (Status status = core.emit(*event, value); !status)
    return (void)invocation.responder.reject(status.error());
  invocation.responder.resolve(nullptr);
}

Result<FileDialogOptions> dialog_options(const CommandArgs& args) {
  auto found = args.value("options", false);
  if (!found) return std::move(found).take_error();
  FileDialogOptions options;
  if (*found == nullptr || (*found)->is_null()) return options;
  const nlohmann::json& json = **found;
  if (!json.is_object()) return make_error(args.wrong_type("options", json, "an object"));

  const auto optional_text = [&](const char* key, std::optional<std::string>& out) -> Status {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return {};
    if (!it->is_string())
      return make_error(args.wrong_type("options", *it, std::string("a string for ") + key));
    out = it->get<std::string>();
    return {};
  };
  const auto flag = [&](const char* key, bool& out) -> Status {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return {};
    if (!it->is_boolean())
      return make_error(args.wrong_type("options", *it, std::string("a boolean for ") + key));
    out = it->get<bool>();
    return {};
  };
  if (Status s = optional_text("title", options.title); !s) return std::move(s).take_error();
  if (Status s = optional_text("defaultPath", options.default_path); !s) return std::move(s).take_error();
  if (Status s = flag("directory", options.directory); !s) return std::move(s).take_error();
  if (Status s = flag("multiple", options.multiple); !s) return std::move(s).take_error();

  if (const auto filters = json.find("filters"); filters != json.end() && !filters->is_null()) {
    if (!filters->is_array()) return make_error(args.wrong_type("options", *filters, "an array of filters"));
    for (const nlohmann::json& item : *filters) {
      FileDialogFilter filter;
      const auto name = item.is_object() ? item.find("name") : item.end();
      const auto extensions = item.is_object() ? item.find("extensions") : item.end();
      if (!item.is_object() || name == item.end() || !name->is_string() || extensions == item.end() ||
          !extensions->is_array())
        return make_error(args.wrong_type("options", item, "a filter with a name and a list of extensions"));
      filter.name = name->get<std::string>();
      for (const nlohmann::json& extension : *extensions) {
        if (!extension.is_string())
          return make_error(args.wrong_type("options", extension, "an extension string"));
        filter.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

void file_dialog(Core& core, Invocation& invocation, FileDialogKind kind) {
  auto options = dialog_options(CommandArgs(invocation));
  if (!options) return (void)invocation.responder.reject(options.error());
  auto responder = std::make_shared<Responder>(std::move(invocation.responder));
  core.backend().show_file_dialog(invocation.window_label, kind, std::move(options).value(),
                                  [responder](Result<nlohmann::json> chosen) {
                                    if (chosen)
                                      responder->resolve(*chosen);
                                    else
                                      responder->reject(chosen.error());
                                  });
}

void on_calling_window(Core& core, Invocation& invocation, Status (NativeWindow::*operation)()) {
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
