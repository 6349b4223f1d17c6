/*
 * Turns commands for audio, wallpaper and lock screen into calls on the system layer and shapes
 * the results into replies. The handlers run on the main thread and share one desktop through a
 * captured shared_ptr, which keeps it alive as long as the table holds them. A failed result
 * becomes the command's error with its own message.
 */
#include "lib/desktop/system_commands.hpp"

#include "settings/settings_store.hpp"
#include "system/lock_screen_image.hpp"
#include "system/master_audio.hpp"
#include "system/wallpaper_image.hpp"

namespace zorvane::lib {

namespace {

CommandResult audio_reply(system::AudioResult result) {
  if (!result) return std::move(result).take_error();
  // reply_raw gets text that is already serialized, while text_reply below hands its plain string
  // to reply_value.
  return reply_raw(system::serialize_system_audio(result.value()));
}

CommandResult text_reply(Result<std::string> result) {
  if (!result) return std::move(result).take_error();
  return reply_value(result.value());
}

}  // namespace

void add_system_commands(CommandTable& table, const SharedDesktop& desktop) {
  table.add("get_system_audio", CommandRuns::main_thread, [desktop](const CommandCall&) -> CommandResult {
    return audio_reply(system::run_audio_read(desktop->desktop.audio));
  });
  table.add("set_system_volume", CommandRuns::main_thread,
            [desktop](const CommandCall& call) -> CommandResult {
              // The byte type keeps the level within 0 to 255 before it reaches the audio call.
              const std::uint8_t level = call.args.byte("level");
              return audio_reply(system::set_system_volume(desktop->desktop.audio, level));
            });
  table.add("set_system_muted", CommandRuns::main_thread,
            [desktop](const CommandCall& call) -> CommandResult {
              const bool muted = call.args.boolean("muted");
              return audio_reply(system::set_system_muted(desktop->desktop.audio, muted));
            });
  table.add("set_desktop_wallpaper", CommandRuns::main_thread,
            [desktop](const CommandCall& call) -> CommandResult {
              const std::string path = call.args.text("path");
              return text_reply(
                  system::set_desktop_wallpaper(desktop->desktop.files, desktop->desktop.session, path));
            });
  table.add(
      "set_lock_screen_wallpaper", CommandRuns::main_thread,
      [desktop](const CommandCall& call) -> CommandResult {
        const std::string path = call.args.text("path");
        auto* timing = call.app.try_state<LockScreenTiming>();
        // Either the registered timing or the clock inside it can be absent. With a timing that
        // sets a 50 ms limit but no clock, the settings store's clock is used together with the 50
        // ms.
        platform::Clock& clock = timing != nullptr && timing->clock
                                     ? *timing->clock
                                     : call.app.state<settings::SettingsStore>().services().clock;
        const auto& d = desktop->desktop;
        system::LockScreenServices services{d.files, d.session, d.shell_execute, d.child_processes, clock};
        // Without a registered timing the services keep their own default limit.
        if (timing != nullptr) services.probe_time_limit = timing->probe_time_limit;
        return text_reply(system::apply_lock_screen_image(services, path));
      });
}

}  // namespace zorvane::lib
