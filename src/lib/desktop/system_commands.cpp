#include "lib/desktop/system_commands.hpp"

#include "lib/desktop/window_commands.hpp"
#include "settings/settings_store.hpp"
#include "system/lock_screen_image.hpp"
#include "system/master_audio.hpp"
#include "system/wallpaper_image.hpp"

namespace zorvane::lib {

namespace {

CommandResult audio_reply(system::AudioResult result) {
  if (!result) return std::move(result).take_error();
  return reply_raw(system::serialize_system_audio(result.value()));
}

CommandResult text_reply(Result<std::string> result) {
  if (!result) return std::move(result).take_error();
  return reply_value(result.value());
}

}  // namespace

void add_system_commands(CommandTable& table) {
  table.add("get_system_audio", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    auto desktop = desktop_of(call.app);
    if (!desktop) return std::move(desktop).take_error();
    return audio_reply(system::run_audio_read(desktop.value()->audio));
  });
  table.add("set_system_volume", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    const std::uint8_t level = call.args.byte("level");
    auto desktop = desktop_of(call.app);
    if (!desktop) return std::move(desktop).take_error();
    return audio_reply(system::set_system_volume(desktop.value()->audio, level));
  });
  table.add("set_system_muted", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    const bool muted = call.args.boolean("muted");
    auto desktop = desktop_of(call.app);
    if (!desktop) return std::move(desktop).take_error();
    return audio_reply(system::set_system_muted(desktop.value()->audio, muted));
  });
  table.add("set_desktop_wallpaper", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    const std::string path = call.args.text("path");
    auto desktop = desktop_of(call.app);
    if (!desktop) return std::move(desktop).take_error();
    return text_reply(system::set_desktop_wallpaper(desktop.value()->files, desktop.value()->session, path));
  });
  table.add(
      "set_lock_screen_wallpaper", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
        const std::string path = call.args.text("path");
        auto desktop = desktop_of(call.app);
        if (!desktop) return std::move(desktop).take_error();
        auto* timing = call.app.try_state<LockScreenTiming>();
        platform::Clock& clock = timing != nullptr && timing->clock
                                     ? *timing->clock
                                     : call.app.state<settings::SettingsStore>().services().clock;
        auto& d = *desktop.value();
        system::LockScreenServices services{d.files, d.session, d.shell_execute, d.child_processes, clock};
        if (timing != nullptr) services.probe_time_limit = timing->probe_time_limit;
        return text_reply(system::apply_lock_screen_image(services, path));
      });
}

}  // namespace zorvane::lib
