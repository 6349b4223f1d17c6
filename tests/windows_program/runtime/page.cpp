// The page's script: one step a line ("#" starts a comment), run in order,
// each recorded with its outcome; the first step that fails ends the script.
//
//   call <command> [<args JSON>]   invoke, as the page bridge sends it: "<id> {command, args}"
//   reply ok [<JSON pattern>]      the last call settled with a payload matching the pattern
//   reply error [<text>]           the last call was refused, its text containing <text>
//   reply any                      the last call settled either way (the test reads the answer)
//   listen <event>                 a callback, then "event.listen" {event, handler}, settled
//   event <event> [<JSON pattern>] a delivery of the event (one not matched before) whose
//                                  payload matches the pattern
//   forget                         deliveries so far are matched no more
//   navigate <url> [<outcome>]     the page moves itself to <url>: "cancelled", "loaded", "failed"
//   fetch <url> [<status>|refused] the page requests <url>; "refused" when nothing answers
//   fail <kind>                    the runtime's process fails: render-exited,
//                                  render-unresponsive, browser-exited
//   load                           a new page has loaded since the last fail or navigate
//   mark <name>                    recorded, for the test to wait for
//   await <name>                   until the test makes the file "<script>.<name>"
//   sleep <milliseconds>
//
// A pattern matches when its objects' keys match, each of its arrays' items
// matches some item, a string "~text" is found in the text, and any other
// value is equal. A new page starts with its bridge's state empty (call ids
// from 1, no callbacks), as the real page's does.

#include "page.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "record.hpp"
#include "view.hpp"

namespace zorvane::test_runtime::page {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Posted {
  std::uint64_t document;
  json message;
  bool matched = false;
};

struct State {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t document = 0;  // the page now loaded, 0 while none
  std::uint64_t last_loaded = 0;
  std::uint64_t next_id = 1;
  std::map<std::string, std::uint64_t> callbacks;
  std::vector<Posted> posted;
  std::optional<std::string> outcome;  // of the last navigate or fetch
  bool started = false;
};

State& state() {
  static State* the_state = new State();  // lives as long as the process's threads
  return *the_state;
}

bool matches(const json& actual, const json& pattern) {
  if (pattern.is_object()) {
    if (!actual.is_object()) return false;
    for (const auto& [key, value] : pattern.items())
      if (!actual.contains(key) || !matches(actual.at(key), value)) return false;
    return true;
  }
  if (pattern.is_array()) {
    if (!actual.is_array()) return false;
    for (const auto& wanted : pattern) {
      bool found = false;
      for (const auto& item : actual) found = found || matches(item, wanted);
      if (!found) return false;
    }
    return true;
  }
  if (pattern.is_string() && pattern.get<std::string>().rfind('~', 0) == 0)
    return actual.is_string() &&
           actual.get<std::string>().find(pattern.get<std::string>().substr(1)) != std::string::npos;
  return actual == pattern;
}

struct Failure {
  std::string detail;
};

class Player {
 public:
  explicit Player(std::string script) : script_(std::move(script)) {
    const std::string seconds = test_setting("ZORVANE_TEST_RUNTIME_WAIT");
    wait_ = std::chrono::seconds(seconds.empty() ? 20 : std::stoi(seconds));
  }

  void run() {
    std::ifstream file(std::filesystem::path(wide(script_)));
    if (!file) {
      record("script", {{"ok", false}, {"detail", "cannot read " + script_}});
      return;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '#') continue;
      line = line.substr(start);
      try {
        const std::string detail = step(line);
        record("step", {{"line", number}, {"step", line}, {"ok", true}, {"detail", detail}});
      } catch (const Failure& failure) {
        record("step", {{"line", number}, {"step", line}, {"ok", false}, {"detail", failure.detail}});
        record("script", {{"ok", false}, {"line", number}});
        return;
      } catch (const std::exception& error) {
        record("step", {{"line", number}, {"step", line}, {"ok", false}, {"detail", error.what()}});
        record("script", {{"ok", false}, {"line", number}});
        return;
      }
    }
    record("script", {{"ok", true}});
  }

 private:
  static std::pair<std::string, std::string> split(const std::string& text) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) return {text, ""};
    const std::size_t rest = text.find_first_not_of(' ', blank);
    return {text.substr(0, blank), rest == std::string::npos ? "" : text.substr(rest)};
  }

  // Waits until `ready` (called under the lock) holds.
  template <typename Ready>
  void wait_until(std::unique_lock<std::mutex>& hold, const char* what, Ready ready) {
    if (!state().changed.wait_until(hold, Clock::now() + wait_, ready))
      throw Failure{std::string("nothing within ") + std::to_string(wait_.count()) + " s: " + what};
  }

  std::uint64_t send_call(const std::string& command, const json& args) {
    std::uint64_t id = 0;
    {
      std::lock_guard hold(state().lock);
      if (state().document == 0) throw Failure{"no page is loaded"};
      id = state().next_id++;
    }
    const std::string text = std::to_string(id) + " " + json{{"command", command}, {"args", args}}.dump();
    post_to_host_thread([text] {
      if (WebView* view = current_page()) view->page_sends(wide(text));
    });
    return id;
  }

  json await_settle(std::uint64_t id) {
    std::unique_lock hold(state().lock);
    const std::uint64_t document = state().document;
    json found;
    wait_until(hold, "the call's answer", [&] {
      for (auto& posted : state().posted) {
        if (posted.document == document && posted.message.is_object() &&
            posted.message.value("settle", 0ull) == id) {
          found = posted.message;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::string step(const std::string& line) {
    const auto [verb, rest] = split(line);
    if (verb == "call") {
      const auto [command, args] = split(rest);
      last_call_ = send_call(command, args.empty() ? json::object() : json::parse(args));
      return "call " + std::to_string(last_call_);
    }
    if (verb == "reply") {
      const auto [kind, wanted] = split(rest);
      const json answer = await_settle(last_call_);
      const bool ok = answer.value("ok", false);
      const json payload = answer.contains("payload") ? answer["payload"] : json();
      if (kind == "ok") {
        if (!ok) throw Failure{"refused: " + payload.dump()};
        if (!wanted.empty() && !matches(payload, json::parse(wanted)))
          throw Failure{"the payload was " + payload.dump()};
      } else if (kind == "any") {
        return json{{"ok", ok}, {"payload", payload}}.dump();
      } else if (kind == "error") {
        if (ok) throw Failure{"answered: " + payload.dump()};
        if (!payload.is_string() || payload.get<std::string>().find(wanted) == std::string::npos)
          throw Failure{"the error was " + payload.dump()};
      } else {
        throw Failure{"reply takes ok, error or any"};
      }
      return payload.dump().substr(0, 2000);
    }
    if (verb == "listen") {
      std::uint64_t callback = 0;
      {
        std::lock_guard hold(state().lock);
        callback = state().next_id++;
        state().callbacks[rest] = callback;
      }
      const std::uint64_t id = send_call("event.listen", {{"event", rest}, {"handler", callback}});
      const json answer = await_settle(id);
      if (!answer.value("ok", false)) throw Failure{"event.listen refused: " + answer.dump()};
      return "callback " + std::to_string(callback);
    }
    if (verb == "event") {
      const auto [name, wanted] = split(rest);
      const json pattern = wanted.empty() ? json() : json::parse(wanted);
      std::unique_lock hold(state().lock);
      const auto callback = state().callbacks.find(name);
      if (callback == state().callbacks.end()) throw Failure{"the page does not listen to " + name};
      const std::uint64_t id = callback->second;
      const std::uint64_t document = state().document;
      json found;
      wait_until(hold, "the event", [&] {
        for (auto& posted : state().posted) {
          if (posted.matched || posted.document != document || !posted.message.is_object() ||
              posted.message.value("deliver", 0ull) != id)
            continue;
          const json& delivery = posted.message["payload"];
          if (!delivery.is_object() || delivery.value("event", "") != name) continue;
          if (!pattern.is_null() && !matches(delivery.value("payload", json()), pattern)) continue;
          posted.matched = true;
          found = delivery;
          return true;
        }
        return false;
      });
      return found.dump();
    }
    if (verb == "forget") {
      std::lock_guard hold(state().lock);
      for (auto& posted : state().posted) posted.matched = true;
      return "";
    }
    if (verb == "navigate" || verb == "fetch") {
      const auto [url, wanted] = split(rest);
      {
        std::lock_guard hold(state().lock);
        state().outcome.reset();
        if (verb == "navigate") baseline_ = state().last_loaded;
      }
      const std::wstring target = wide(url);
      const bool navigate = verb == "navigate";
      post_to_host_thread([target, navigate] {
        auto settle = [](std::string outcome) {
          std::lock_guard hold(state().lock);
          state().outcome = std::move(outcome);
          state().changed.notify_all();
        };
        WebView* view = current_page();
        if (view == nullptr) return settle("failed: no page");
        if (navigate) {
          view->page_navigates(target, settle);
        } else {
          view->page_fetches(target, [settle](Answer answer) {
            settle(answer.answered ? std::to_string(answer.status) : std::string("refused"));
          });
        }
      });
      std::unique_lock hold(state().lock);
      wait_until(hold, "the outcome", [] { return state().outcome.has_value(); });
      const std::string outcome = *state().outcome;
      if (!wanted.empty() && outcome.rfind(wanted, 0) != 0) throw Failure{"the outcome was " + outcome};
      return outcome;
    }
    if (verb == "fail") {
      COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
      if (rest == "render-exited") {
        kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
      } else if (rest == "render-unresponsive") {
        kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
      } else if (rest == "browser-exited") {
        kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
      } else {
        throw Failure{"no such failure: " + rest};
      }
      {
        std::lock_guard hold(state().lock);
        baseline_ = state().last_loaded;
      }
      post_to_host_thread([kind] {
        WebView* view = current_page();
        if (view == nullptr) return;
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
          view->environment()->browser_process_failed();
        } else {
          view->process_fails(kind);
        }
      });
      return "";
    }
    if (verb == "load") {
      std::unique_lock hold(state().lock);
      wait_until(hold, "a new page",
                 [this] { return state().document != 0 && state().last_loaded > baseline_; });
      baseline_ = state().last_loaded;
      return "page " + std::to_string(state().document);
    }
    if (verb == "mark") {
      record("mark", {{"name", rest}});
      return "";
    }
    if (verb == "await") {
      const std::wstring flag = wide(script_ + "." + rest);
      const auto deadline = Clock::now() + wait_ * 3;
      while (::GetFileAttributesW(flag.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (Clock::now() > deadline) throw Failure{"the test did not make " + narrow(flag)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return "";
    }
    if (verb == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
      return "";
    }
    throw Failure{"no such step: " + verb};
  }

  std::string script_;
  std::chrono::seconds wait_{20};
  std::uint64_t last_call_ = 0;
  std::uint64_t baseline_ = 0;
};

}  // namespace

void document_loaded(std::uint64_t document, const std::string& uri) {
  bool start = false;
  {
    std::lock_guard hold(state().lock);
    state().document = document;
    state().last_loaded = document;
    state().next_id = 1;
    state().callbacks.clear();
    start = !state().started;
    state().started = true;
    state().changed.notify_all();
  }
  record("page-loaded", {{"document", document}, {"uri", uri}});
  const std::string script = test_setting("ZORVANE_TEST_RUNTIME_SCRIPT");
  if (start && !script.empty()) std::thread([script] { Player(script).run(); }).detach();
}

void document_gone(std::uint64_t document) {
  std::lock_guard hold(state().lock);
  if (state().document == document) state().document = 0;
  state().changed.notify_all();
}

void message_posted(std::uint64_t document, const std::string& json_text) {
  std::lock_guard hold(state().lock);
  state().posted.push_back({document, json::parse(json_text)});
  state().changed.notify_all();
}

}  // namespace zorvane::test_runtime::page
