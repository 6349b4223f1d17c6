// A small program on the shell with the GTK backend, for the end-to-end tests:
// the real window, the embedded front end, and a few commands of its own that
// let a test exercise the bridge and the window from the page.

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "assets/context_assets.hpp"
#include "manifest/generate_context.hpp"
#include "shell/builder.hpp"
#include "shell/gtk/gtk_backend.hpp"

using namespace zorvane;

namespace {

nlohmann::json window_state(const shell::Window& window) {
  nlohmann::json out = nlohmann::json::object();
  if (auto visible = window.is_visible()) out["visible"] = *visible;
  if (auto focused = window.is_focused()) out["focused"] = *focused;
  if (auto handle = window.native_handle()) out["handle"] = *handle;
  if (auto scale = window.scale_factor()) out["scale"] = *scale;
  return out;
}

bool handle(shell::App& app, shell::Invocation& call) {
  const auto* args = std::get_if<nlohmann::json>(&call.payload);
  const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json& in = args != nullptr && args->is_object() ? *args : empty;
  auto window = app.get_webview_window("main");
  // Keys the page's text gave twice, kept from the last call that had them.
  static std::vector<std::string> repeated_keys;
  if (!call.repeated_keys.empty()) repeated_keys = call.repeated_keys;
  if (call.command == "echo") {
    call.responder.resolve(in.value("value", nlohmann::json()));
  } else if (call.command == "last_repeated_keys") {
    call.responder.resolve(repeated_keys);
  } else if (call.command == "fail") {
    call.responder.reject(in.value("message", std::string("failed")));
  } else if (call.command == "emit_event") {
    Status sent = app.emit(in.value("event", std::string()), in.value("payload", nlohmann::json()));
    if (sent)
      call.responder.resolve(nullptr);
    else
      call.responder.reject(sent.error());
  } else if (call.command == "show_window" || call.command == "set_window_size" ||
             call.command == "query_window") {
    Status done = window ? Status{} : Status{make_error("no main window")};
    if (done && call.command == "show_window") done = window->show();
    if (done && call.command == "set_window_size")
      done = window->set_size({in.value("width", 156u), in.value("height", 156u)});
    // Asked on the main thread, where the window answers at once.
    if (done)
      call.responder.resolve(window_state(*window));
    else
      call.responder.reject(done.error());
  } else if (call.command == "post_from_threads") {
    // Tasks posted from several threads run on the main thread, each
    // thread's in the order posted; the reply leaves from a thread too.
    struct Run {
      std::mutex mutex;
      std::vector<std::pair<int, int>> order;
      bool all_on_main = true;
      int pending = 0;
      shell::Responder responder;
    };
    constexpr int kThreads = 4, kTasks = 250;
    auto run = std::make_shared<Run>();
    run->pending = kThreads * kTasks;
    run->responder = std::move(call.responder);
    for (int t = 0; t < kThreads; ++t) {
      std::thread([app, run, t] {
        for (int i = 0; i < kTasks; ++i) {
          app.run_on_main_thread([app, run, t, i] {
            std::lock_guard lock(run->mutex);
            run->order.emplace_back(t, i);
            run->all_on_main = run->all_on_main && app.is_main_thread();
            if (--run->pending == 0) {
              std::thread([run] {
                std::vector<int> next(kThreads, 0);
                bool in_order = true;
                for (auto [thread, index] : run->order) in_order = in_order && index == next[thread]++;
                run->responder.resolve(
                    {{"ran", run->order.size()}, {"inOrder", in_order}, {"onMain", run->all_on_main}});
              }).detach();
            }
          });
        }
      }).detach();
    }
  } else if (call.command == "display_info") {
    nlohmann::json monitors = nlohmann::json::array();
    for (const auto& m : shell::gtk::display_monitors()) {
      monitors.push_back({{"name", m.name},
                          {"x", m.position.x},
                          {"y", m.position.y},
                          {"width", m.size.width},
                          {"height", m.size.height},
                          {"workWidth", m.work_size.width},
                          {"workHeight", m.work_size.height},
                          {"scale", m.scale_factor},
                          {"primary", m.primary}});
    }
    nlohmann::json out{{"monitors", monitors}};
    if (auto pointer = shell::gtk::pointer_position()) out["pointer"] = {pointer->x, pointer->y};
    call.responder.resolve(out);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  auto context = manifest::generate_context(assets::embedded_assets_for_context());
  if (!context) {
    std::fprintf(stderr, "fixture: %s\n", context.error().c_str());
    return 101;
  }
  auto backend = shell::gtk::make_gtk_backend();
  if (!backend) {
    std::fprintf(stderr, "fixture: %s\n", backend.error().c_str());
    return 1;
  }
  shell::Builder builder(std::move(backend).value());
  builder.invoke_handler(&handle);
  // Window events reach the page, so a test can see what the program is told.
  builder.on_window_event([](shell::App& app, const shell::Window&, shell::WindowEvent& event) {
    if (event.kind == shell::WindowEventKind::moved)
      (void)app.emit("fixture:moved", {{"x", event.position.x}, {"y", event.position.y}});
    // Like the real program, the window is hidden rather than closed.
    if (event.kind == shell::WindowEventKind::close_requested && event.close != nullptr) {
      event.close->prevent_close();
      (void)app.emit("fixture:close-requested", nullptr);
    }
  });
  auto app = builder.build(std::move(context).value());
  if (!app) {
    std::fprintf(stderr, "fixture: %s\n", app.error().c_str());
    return 1;
  }
  auto code = app->run();
  if (!code) {
    std::fprintf(stderr, "fixture: %s\n", code.error().c_str());
    return 1;
  }
  return *code;
}
