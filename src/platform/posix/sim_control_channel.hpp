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
// Failures answer {"ok":false,"error":"..."}.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::platform {

class SimControlChannel {
 public:
  // Listens at <folder>/control.sock; the folder is created owner-only, or
  // accepted only when it already is a private folder of this user. Without a
  // folder, a private one under $XDG_RUNTIME_DIR or the temporary folder.
  static Result<std::unique_ptr<SimControlChannel>> open(sim::SimulatedDesktop& desktop,
                                                         std::optional<std::filesystem::path> folder);
  // Stops listening and removes the socket.
  ~SimControlChannel();
  SimControlChannel(const SimControlChannel&) = delete;
  SimControlChannel& operator=(const SimControlChannel&) = delete;

  const std::filesystem::path& socket_path() const;

  // The reply line (without its newline) to one request line.
  static std::string answer(sim::SimulatedDesktop& desktop, std::string_view request);

  struct Impl;

 private:
  explicit SimControlChannel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The folder used when none is given.
std::filesystem::path default_sim_control_folder();

}  // namespace zorvane::platform
