/*
 * Keeps three things in agreement: the shortcuts registered with the service, the record of them
 * in managed state, and the saved settings. A change makes the text canonical, takes the write
 * lock, registers the new shortcut, saves the settings and then releases the old one, so a failed
 * save can be undone by releasing the new. The primary shortcut has one slot; dedicated ones live
 * in a map keyed by the service's id. The start-up steps fill the same records from the saved
 * settings.
 */
#include "lib/shortcuts/shortcut_commands.hpp"

#include <utility>

#include "lib/commands/settings_record.hpp"
#include "lib/core/log_service.hpp"
#include "lib/core/notifications.hpp"
#include "lib/desktop/window_commands.hpp"
#include "model/shortcut_normalizer.hpp"
#include "model/text_case.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

namespace {

// The first binding of this kind and target, in the map's order.
std::optional<std::pair<std::uint32_t, std::string>> find_secondary_binding(
    const std::map<std::uint32_t, SecondaryBinding>& bindings, ShortcutTargetKind kind,
    const std::string& target) {
  // The map is keyed by shortcut id, so finding a target means walking it. The text is returned as
  // a copy and stays usable after the entry is erased.
  for (const auto& [id, binding] : bindings) {
    if (binding.kind == kind && binding.target == target) return std::pair{id, binding.shortcut};
  }
  return std::nullopt;
}

// Kind and target must both match to be the same owner: favourite "a" and workspace "a" differ.
bool binding_differs(ShortcutTargetKind kind, const std::string& target, const SecondaryBinding& binding) {
  return binding.kind != kind || binding.target != target;
}

Result<settings::AppSettings> save_secondary_binding(const shell::App& app, ShortcutTargetKind kind,
                                                     const std::string& target, const std::string& shortcut) {
  return store_changed_settings(app, [&](settings::AppSettings& copy) {
    if (kind == ShortcutTargetKind::favorite) {
      // Adds the entry or replaces the one already there.
      copy.favorite_shortcuts[target] = shortcut;
      return;
    }
    for (auto& workspace : copy.workspaces) {
      if (workspace.id == target) {
        workspace.shortcut = shortcut;
        return;
      }
    }
  });
}

// What a registration needs, built once the text and its id are both known to be good; id
// therefore holds a value whenever a caller receives this.
struct CanonicalShortcut {
  std::string text;
  Result<std::uint32_t> id;
  platform::GlobalShortcuts* service;
};

// The command's text made canonical, and the id the service gives it.
Result<CanonicalShortcut> canonical_with_id(const shell::App& app, std::string_view shortcut) {
  auto canonical = model::normalize_shortcut(shortcut);
  if (!canonical) return std::move(canonical).take_error();
  auto* service = &shortcut_service(app);
  auto id = service->shortcut_id(canonical.value());
  // The service's own error is replaced by the fixed message.
  if (!id) return make_error(std::string(kNotRegisteredByWindows));
  return CanonicalShortcut{std::move(canonical).value(), std::move(id), service};
}

}  // namespace

platform::GlobalShortcuts& shortcut_service(const shell::App& app) { return program_desktop(app).shortcuts; }

std::string already_registered_message(std::string_view shortcut) {
  return std::string(shortcut) + " is already registered by another application.";
}

CommandResult shortcut_result_to_json(Result<ShortcutResult> result) {
  if (!result) return std::move(result).take_error();
  // ordered_json keeps the keys in insertion order; the plain json type would sort them as
  // message, registered, shortcut.
  nlohmann::ordered_json reply;
  reply["shortcut"] = result.value().shortcut;
  reply["registered"] = result.value().registered;
  reply["message"] = result.value().message;
  return reply_raw(reply.dump());
}

// Replaces the primary shortcut and enables it. Suppose id 7 is held and id 9 is asked for: 9 is
// registered, the settings are saved, 7 is released and 9 is recorded. If saving fails, 9 is
// released again and 7 stays registered and recorded.
Result<ShortcutResult> register_primary_hotkey(const shell::App& app, std::string_view shortcut) {
  auto parsed = canonical_with_id(app, shortcut);
  if (!parsed) return std::move(parsed).take_error();
  auto& [text, id, service] = parsed.value();

  // Held across the service calls and the settings write, so that the binding
  // and the registration change together.
  auto held = app.state<HotkeyState>().registered.write();
  if (held.poisoned()) return make_error(std::string(kHotkeyStateUnavailable));
  // Compared by id rather than by text. Registering our own active shortcut again is avoided, and
  // the settings are not written.
  if (*held && (*held)->id == id.value())
    return ShortcutResult{text, true, std::string(kShortcutAlreadyActive)};
  // The old shortcut is still registered at this point, so a refusal leaves the user with a
  // working one.
  if (!service->register_shortcut(text)) return make_error(already_registered_message(text));
  std::optional<std::string> old;
  if (*held) old = (*held)->shortcut;
  // A plain reference: a lambda may not capture a structured binding in every compiler we build with.
  const std::string& canonical = text;
  auto stored = store_changed_settings(app, [&](settings::AppSettings& copy) {
    copy.hotkey = canonical;
    copy.hotkey_enabled = true;
  });
  if (!stored) {
    (void)service->unregister_shortcut(text);
    return std::move(stored).take_error();
  }
  // Released only after the save has succeeded, when there is no more need to go back.
  if (old) (void)service->unregister_shortcut(*old);
  *held = RegisteredHotkey{text, id.value()};
  return ShortcutResult{text, true, std::string(kNewShortcutRegistered)};
}

// Switches the primary shortcut on or off without changing its text. The same lock as in
// register_primary_hotkey is held to the end, so the two cannot interleave.
Result<settings::AppSettings> set_primary_hotkey_enabled(const shell::App& app, bool enabled) {
  auto held = app.state<HotkeyState>().registered.write();
  if (held.poisoned()) return make_error(std::string(kHotkeyStateUnavailable));
  auto saved = read_settings_copy(app);
  if (!saved) return saved;
  const std::string& hotkey = saved.value().hotkey;
  auto& service = shortcut_service(app);
  if (!enabled) {
    // The record is emptied and its former content taken in one step. With nothing recorded,
    // disabling just saves the flag.
    auto binding = std::exchange(*held, std::nullopt);
    if (binding) (void)service.unregister_shortcut(binding->shortcut);
  } else if (!*held) {
    if (!service.register_shortcut(hotkey)) return make_error(hotkey + " is already in use.");
    auto id = service.shortcut_id(hotkey);
    if (!id) {
      // Released again at once: a registration nobody records would refuse
      // every later attempt until a restart.
      (void)service.unregister_shortcut(hotkey);
      return make_error(std::string(kSavedHotkeyUnparsable));
    }
    *held = RegisteredHotkey{hotkey, id.value()};
  }
  return store_changed_settings(app,
                                [enabled](settings::AppSettings& copy) { copy.hotkey_enabled = enabled; });
}

std::optional<ShortcutTargetKind> shortcut_target_kind(std::string_view text) {
  if (text == "favorite") return ShortcutTargetKind::favorite;
  if (text == "workspace") return ShortcutTargetKind::workspace;
  return std::nullopt;
}

// Gives one favourite or workspace its own shortcut. If the target holds id 5 and asks for id 8,
// then 8 is registered and saved before 5 is released and its entry erased. Asking for 5 again
// skips the registration but still saves and refreshes the entry.
Result<ShortcutResult> apply_secondary_hotkey(const shell::App& app, std::string_view target_kind,
                                              const std::string& target, std::string_view shortcut) {
  auto parsed = canonical_with_id(app, shortcut);
  if (!parsed) return std::move(parsed).take_error();
  auto& [text, id, service] = parsed.value();
  auto kind = shortcut_target_kind(target_kind);
  if (!kind) return make_error(std::string(kUnknownShortcutTarget));
  auto saved = read_settings_copy(app);
  if (!saved) return std::move(saved).take_error();
  // Case is ignored because the saved text is compared as it stands: "ctrl+alt+space" there
  // matches "Ctrl+Alt+Space" here.
  if (model::equals_ignoring_ascii_case(text, saved.value().hotkey))
    return make_error(std::string(kAlreadyOpensTessal));

  auto bindings = app.state<SecondaryHotkeys>().bindings.write();
  if (bindings.poisoned()) return make_error(std::string(kShortcutStateUnavailable));
  // An id in use by another target is refused, while the target's own id passes, so that applying
  // the same shortcut twice succeeds.
  if (auto taken = bindings->find(id.value());
      taken != bindings->end() && binding_differs(*kind, target, taken->second)) {
    return make_error(std::string(kAssignedInsideZorvane));
  }
  const auto old = find_secondary_binding(*bindings, *kind, target);
  // False when the target already holds this id. It also decides the undo below, so a failed save
  // does not release a shortcut that was active before the call.
  const bool registers = !(old && old->first == id.value());
  if (registers && !service->register_shortcut(text)) return make_error(already_registered_message(text));
  auto stored = save_secondary_binding(app, *kind, target, text);
  if (!stored) {
    if (registers) (void)service->unregister_shortcut(text);
    return std::move(stored).take_error();
  }
  // With an unchanged id this is skipped, since it would release the shortcut that is meant to
  // stay.
  if (old && old->first != id.value()) {
    (void)service->unregister_shortcut(old->second);
    bindings->erase(old->first);
  }
  (*bindings)[id.value()] = SecondaryBinding{text, *kind, target};
  return ShortcutResult{text, true, std::string(kDedicatedShortcutRegistered)};
}

// Releases a target's shortcut and removes it from the settings. A target without a binding is no
// error; the settings are still saved.
Result<settings::AppSettings> clear_secondary_hotkey(const shell::App& app, std::string_view target_kind,
                                                     const std::string& target) {
  auto kind = shortcut_target_kind(target_kind);
  if (!kind) return make_error(std::string(kUnknownShortcutTarget));
  {
    // The block ends the lock before the settings are written; releasing the shortcut and erasing
    // its entry happen together under it.
    auto bindings = app.state<SecondaryHotkeys>().bindings.write();
    // A poisoned map is left alone; the settings are still cleared.
    if (!bindings.poisoned()) {
      if (auto old = find_secondary_binding(*bindings, *kind, target)) {
        (void)shortcut_service(app).unregister_shortcut(old->second);
        bindings->erase(old->first);
      }
    }
  }
  // A favourite loses its map entry, while a workspace stays in the list and has just its optional
  // shortcut emptied.
  return store_changed_settings(app, [&](settings::AppSettings& copy) {
    if (*kind == ShortcutTargetKind::favorite) {
      copy.favorite_shortcuts.erase(target);
      return;
    }
    for (auto& workspace : copy.workspaces) {
      if (workspace.id == target) {
        workspace.shortcut.reset();
        return;
      }
    }
  });
}

void register_saved_primary_hotkey(const shell::App& app) {
  auto saved = read_settings_copy(app);
  // Unreadable settings and a disabled shortcut both end the step without a notice.
  if (!saved || !saved.value().hotkey_enabled) return;
  const std::string hotkey = saved.value().hotkey;
  auto* service = &shortcut_service(app);
  std::optional<std::string> notice;
  // Three things can fail in turn: the registration, the id and the lock. After the first, a
  // failure also releases the shortcut, so that nothing stays registered without a record.
  if (!service->register_shortcut(hotkey)) {
    notice = hotkey + " is already in use by another application.";
  } else if (auto id = service->shortcut_id(hotkey); !id) {
    (void)service->unregister_shortcut(hotkey);
    notice = std::string(kSavedHotkeyUnparsable);
  } else {
    auto held = app.state<HotkeyState>().registered.write();
    if (held.poisoned()) {
      (void)service->unregister_shortcut(hotkey);
      notice = std::string(kHotkeyStateUnavailable);
    } else {
      *held = RegisteredHotkey{hotkey, id.value()};
    }
  }
  // Sent after the branches, when the write lock taken in the last one has been released.
  if (notice) (void)emit_notification(app, std::move(*notice));
}

void register_secondary_hotkeys_from_settings(const shell::App& app) {
  auto saved = read_settings_copy(app);
  if (!saved) return;
  struct Candidate {
    std::string shortcut;
    ShortcutTargetKind kind;
    std::string target;
  };
  // Collected before the lock is taken. Favourites come first, so if the service refuses a
  // repeated shortcut, the favourite keeps it over a workspace.
  std::vector<Candidate> candidates;
  for (const auto& [target, shortcut] : saved.value().favorite_shortcuts) {
    candidates.push_back({shortcut, ShortcutTargetKind::favorite, target});
  }
  for (const auto& workspace : saved.value().workspaces) {
    if (workspace.shortcut)
      candidates.push_back({*workspace.shortcut, ShortcutTargetKind::workspace, workspace.id});
  }
  auto* service = &shortcut_service(app);
  auto bindings = app.state<SecondaryHotkeys>().bindings.write();
  // Checked before the loop, so a poisoned map means that no dedicated shortcut is registered at
  // all.
  if (bindings.poisoned()) return;
  for (auto& candidate : candidates) {
    // One refusal does not stop the others; the loop goes on with the next candidate.
    if (auto registered = service->register_shortcut(candidate.shortcut); !registered) {
      log_warning(std::string(kSecondarySkipped) + registered.error().message);
      continue;
    }
    auto id = service->shortcut_id(candidate.shortcut);
    // Without an id there is no key to record the binding under, so the registration is given
    // back.
    if (!id) {
      (void)service->unregister_shortcut(candidate.shortcut);
      continue;
    }
    (*bindings)[id.value()] =
        SecondaryBinding{std::move(candidate.shortcut), candidate.kind, std::move(candidate.target)};
  }
}

void add_shortcut_commands(CommandTable& table) {
  const auto on_main = CommandRuns::main_thread;
  table.add("apply_hotkey", on_main, [](const CommandCall& call) {
    return shortcut_result_to_json(register_primary_hotkey(call.app, call.args.text("shortcut")));
  });
  table.add("reset_hotkey", on_main, [](const CommandCall& call) {
    // Takes the same path as "apply_hotkey", so a reset also enables the shortcut, and one that
    // already holds the default gets the already-active reply.
    return shortcut_result_to_json(register_primary_hotkey(call.app, kDefaultPrimaryShortcut));
  });
  table.add("set_hotkey_enabled", on_main, [](const CommandCall& call) {
    return settings_record_reply(set_primary_hotkey_enabled(call.app, call.args.boolean("enabled")));
  });
  table.add("apply_secondary_hotkey", on_main, [](const CommandCall& call) {
    // Read into locals so that the order is kind, target, shortcut; as arguments of one call their
    // order would be unspecified.
    const std::string kind = call.args.text("targetKind");
    const std::string target = call.args.text("target");
    const std::string shortcut = call.args.text("shortcut");
    return shortcut_result_to_json(apply_secondary_hotkey(call.app, kind, target, shortcut));
  });
  table.add("clear_secondary_hotkey", on_main, [](const CommandCall& call) {
    const std::string kind = call.args.text("targetKind");
    const std::string target = call.args.text("target");
    return settings_record_reply(clear_secondary_hotkey(call.app, kind, target));
  });
}

}  // namespace zorvane::lib
