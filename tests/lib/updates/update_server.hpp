#pragma once

// A loopback HTTPS server (tests/support/update_server.py) with certificates
// made at test time by tests/support/make_test_authority.sh. Each server stops
// by itself after a few seconds; the destructor ends it sooner.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lib/child_process.hpp"
#include "lib/temp_dir.hpp"
#include "lib/updates/minisign_keys.hpp"

namespace zorvane::lib::testing {

inline std::filesystem::path support_folder() {
  return std::filesystem::path(ZORVANE_TEST_DATA_DIR).parent_path() / "support";
}

// Made once per test program: the authorities and certificates.
class TestAuthority {
 public:
  TestAuthority() {
    const std::string command =
        "sh '" + (support_folder() / "make_test_authority.sh").string() + "' '" + dir_.path().string() + "'";
    ok_ = std::system(command.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  TempDir dir_;
  bool ok_ = false;
};

class UpdateServer {
 public:
  // routes: path -> route object (see update_server.py); cert: "server",
  // "wronghost" or "stranger".
  UpdateServer(const TestAuthority& authority, nlohmann::json routes, const std::string& cert = "server",
               double lifetime_seconds = 20) {
    nlohmann::json config{
        {"cert", authority.file(cert + ".pem")}, {"key", authority.file(cert + ".key")},
        {"routes", std::move(routes)},           {"log", (dir_.path() / "requests.log").string()},
        {"lifetime", lifetime_seconds},          {"max_requests", 50}};
    write_file_text(dir_.path() / "config.json", config.dump());
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", (support_folder() / "update_server.py").string(),
                                 (dir_.path() / "config.json").string()});
    if (process_->wait_for_output("\n")) port_ = std::atoi(process_->output().c_str());
  }
  bool ok() const { return port_ > 0; }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> out;
    std::istringstream lines(read_file_text(dir_.path() / "requests.log"));
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace zorvane::lib::testing
