#pragma once

// A headless application built from the real application context, with a
// small program command handler, for the shell's tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "manifest/generate_context.hpp"
#include "shell/builder.hpp"
#include "shell/headless/headless_backend.hpp"

namespace zorvane::shell::testing {

inline AppContext real_context() {
  auto context = manifest::generate_context({});
  if (!context) throw std::runtime_error(context.error());
  return std::move(context).value();
}

struct HeadlessApp {
  headless::HeadlessBackend* backend = nullptr;
  std::optional<App> app;
  std::vector<std::string> program_calls;  // names the program's handler saw

  // Builds and starts the loop (stepped). The program knows "get_settings"
  // (answers {"ok":true}) and "fail" (answers its message).
  explicit HeadlessApp(headless::HeadlessBackend::Options options = {}, CommandHandler handler = nullptr) {
    auto owned = std::make_unique<headless::HeadlessBackend>(std::move(options));
    backend = owned.get();
    Builder builder(std::move(owned));
    if (!handler) {
      handler = [this](App&, Invocation& invocation) {
        program_calls.push_back(invocation.command);
        if (invocation.command == "get_settings") {
          invocation.responder.resolve(nlohmann::json{{"ok", true}, {"list", {1, 2}}});
          return true;
        }
        if (invocation.command == "fail") {
          invocation.responder.reject("Settings are temporarily unavailable.");
          return true;
        }
        return false;
      };
    }
    builder.invoke_handler(std::move(handler));
    auto built = builder.build(real_context());
    if (!built) throw std::runtime_error(built.error());
    app.emplace(std::move(built).value());
    auto ran = app->run();
    if (!ran) throw std::runtime_error(ran.error());
  }

  // Invokes from the main window's own page and steps the loop.
  Reply call(std::string_view command, nlohmann::json payload = nlohmann::json::object(),
             std::string_view label = "main", std::string_view url = "zorvane://localhost/index.html") {
    const auto id = backend->invoke(label, command, std::move(payload), url);
    backend->run_pending();
    EXPECT_EQ(backend->reply_count(id), 1) << command;
    return backend->reply(id).value_or(Reply{false, "<no reply>"});
  }
};

}  // namespace zorvane::shell::testing
