#pragma once

// The control channel of a running simulated desktop: a Unix-domain socket in
// a folder only the user can enter, accepting only peers of the same user. One
// JSON request per line, one JSON reply per line:
//   {"verb":"open","window":{...scenario window...}}  -> {"ok":true,"handle":N}
//   {"verb":"close","handle":N}                         -> {"ok":true}
//   {"verb":"retitle","handle":N,"title":"..."}         -> {"ok":true}
//   {"verb":"focus","handle":N}                         -> {"ok":true}
//   {"verb":"pad","index":0-3,"connected":B,"buttons":N,"leftTrigger":N,
//    "rightTrigger":N,"leftX":N,"leftY":N,"rightX":N,"rightY":N} -> {"ok":true}
//   {"verb":"pad_fault","index":0-3,"code":N}           -> {"ok":true}
//   {"verb":"registry","key":"...","name":"..."}        -> {"ok":true,"key":B,"value":...}
//   {"verb":"registry-approval-disabled","name":"..."}  -> {"ok":true}
//   {"verb":"registry-remove-key","key":"..."}          -> {"ok":true}
//   {"verb":"registry-fault","call":"...","target":"...","code":N,"times":N} -> {"ok":true}
// and the verbs the program adds when it opens the channel.
// Failures answer {"ok":false,"error":"..."}.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/control_verbs.hpp"
#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::platform {

class SimControlChannel {
 public:
  // The verbs of the program's own (the tray lives in the shell, not in the
  // simulated desktop).
  using Verb = ControlVerb;
  using Verbs = ControlVerbs;

  // Listens at <folder>/control.sock; the folder is created owner-only, or
  // accepted only when it already is a private folder of this user.
  static Result<std::unique_ptr<SimControlChannel>> open(sim::SimulatedDesktop& desktop,
                                                         const std::filesystem::path& folder,
                                                         Verbs verbs = {});
  // Stops listening and removes the socket.
  ~SimControlChannel();
  SimControlChannel(const SimControlChannel&) = delete;
  SimControlChannel& operator=(const SimControlChannel&) = delete;

  const std::filesystem::path& socket_path() const;

  // The reply line (without its newline) to one request line.
  static std::string answer(sim::SimulatedDesktop& desktop, std::string_view request,
                            const Verbs& verbs = {});

  struct Impl;

 private:
  explicit SimControlChannel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The user's usual control folder: zorvane-sim under $XDG_RUNTIME_DIR when
// that is a private folder of this user, else zorvane-sim-<uid> in $TMPDIR or
// /tmp. The variables are read through `environment`.
std::filesystem::path default_sim_control_folder(
    const std::function<std::optional<std::string>(const char* name)>& environment);

}  // namespace zorvane::platform
