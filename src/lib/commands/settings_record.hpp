#pragma once

// The stored settings record as the page sees it: the four commands on the
// whole record ("get_settings", "save_settings", "import_settings",
// "export_settings"), and reading, changing and answering it for the commands
// that change one field of it.

#include <functional>

#include "common/result.hpp"
#include "lib/commands/dispatcher.hpp"
#include "settings/app_settings.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

// A copy of the stored record; a poisoned settings lock is the store's message.
Result<settings::AppSettings> read_settings_copy(const shell::App& app);

// Stores the record with `change` applied and answers what was stored.
Result<settings::AppSettings> store_changed_settings(
    const shell::App& app, const std::function<void(settings::AppSettings&)>& change);

// The stored record as the command's reply, or the failure to store it.
CommandResult settings_record_reply(Result<settings::AppSettings> stored);

void add_settings_commands(CommandTable& table);

}  // namespace zorvane::lib
