#pragma once

// The application built over the Win32 backend with the fake web view, run on
// the test's thread: the test's steps run on the loop after the setup hook,
// and pump() turns the loop from inside them until a condition holds.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/context_assets.hpp"
#include "manifest/generate_context.hpp"
#include "shell/builder.hpp"
#include "shell/win32/fake_web_view.hpp"
#include "shell/win32/win32_backend.hpp"

namespace zorvane::shell::win32::testing {

// The program's own context: its manifest, its embedded pages and its icon.
inline AppContext real_context() {
  auto context = manifest::generate_context(assets::embedded_assets_for_context());
  if (!context) throw std::runtime_error(context.error());
  return std::move(context).value();
}

// Dispatches the thread's messages until done() holds or the time is up.
inline bool pump(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

struct Win32App {
  FakeWebViewFactory* web_views = nullptr;
  Win32Backend* backend = nullptr;
  std::optional<App> app;
  AppContext context = real_context();
  // The program's window events as "moved x,y" and "close_requested".
  std::vector<std::string> window_events;
  // What the close handler does; by default it refuses the close and parks
  // the window, as the program hides it.
  std::function<void(const Window& window, CloseRequest& close)> on_close = [](const Window& window,
                                                                               CloseRequest& close) {
    close.prevent_close();
    (void)window.set_size({120, 120});
    (void)window.set_position({-32000, -32000});
    (void)window.show();
  };
  std::vector<std::string> program_calls;
  std::optional<Responder> held;  // the responder of the last "hold" call
  // What the backend sent to the log, and the fatal reports it showed.
  std::vector<std::string> logged;
  std::vector<std::string> shown;
  SetupHook setup;

  // Runs the application; `steps` runs on the loop once it is set up, and
  // the run ends with its exit code after them.
  int run(const std::function<void(Win32App&)>& steps) {
    auto factory = std::make_unique<FakeWebViewFactory>();
    web_views = factory.get();
    Win32BackendOptions options;
    options.web_views = std::move(factory);
    options.log_error = [this](const std::string& message) { logged.push_back(message); };
    options.show_fatal_report = [this](const std::string& text) { shown.push_back(text); };
    auto owned = make_win32_backend(std::move(options));
    backend = owned.get();
    Builder builder(std::move(owned));
    builder.on_window_event([this](App&, const Window& window, WindowEvent& event) {
      if (event.kind == WindowEventKind::moved) {
        window_events.push_back("moved " + std::to_string(event.position.x) + "," +
                                std::to_string(event.position.y));
      } else {
        window_events.push_back("close_requested");
        on_close(window, *event.close);
      }
    });
    builder.invoke_handler([this](App&, Invocation& invocation) {
      program_calls.push_back(invocation.command);
      if (invocation.command == "frontend_ready") {
        invocation.responder.resolve(nullptr);
        return true;
      }
      if (invocation.command == "hold") {
        held.emplace(std::move(invocation.responder));
        return true;
      }
      return false;
    });
    builder.setup([this, steps](App& handle) -> Status {
      if (setup) {
        if (Status status = setup(handle); !status) return status;
      }
      // After the setup hook has returned, as the program's own work runs.
      (void)handle.run_on_main_thread([this, steps] {
        steps(*this);
        app->exit(0);
      });
      return {};
    });
    auto built = builder.build(context);
    if (!built) {
      ADD_FAILURE() << built.error();
      return -1;
    }
    app.emplace(std::move(built).value());
    auto ran = app->run();
    if (!ran) {
      ADD_FAILURE() << ran.error();
      return -1;
    }
    return ran.value();
  }

  FakeWebView& view() const { return *web_views->views().at(0); }
  HWND main_window() const {
    return reinterpret_cast<HWND>(backend->find_window("main")->native_handle().value());
  }
};

}  // namespace zorvane::shell::win32::testing
