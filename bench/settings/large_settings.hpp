#pragma once

// The two settings documents the codec figures are taken on: the default one
// and a large one near the collection limits (about 328 KB written indented).
// Both are made in code, so every run measures the same bytes.

#include <cstdlib>
#include <string>
#include <utility>

#include "settings/app_settings.hpp"
#include "settings/settings_json_writer.hpp"

namespace zorvane::bench {

using settings::AppSettings;
using settings::Workspace;
using settings::WorkspaceApp;

inline std::string pretty_or_die(const AppSettings& settings) {
  auto text = settings::app_settings_to_pretty_json(settings);
  if (!text.ok()) std::abort();
  return std::move(text).value();
}

// Hundreds of favourites and shortcuts, and as many workspaces (with apps and
// arguments) as a valid record may hold.
inline AppSettings large_record() {
  AppSettings s = settings::default_settings();
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    s.favorite_apps.push_back("C:\\Program Files\\Vendor " + n + "\\Application " + n + ".exe");
    s.favorite_files.push_back("C:\\Users\\someone\\Documents\\Reports\\report-" + n + ".docx");
    s.favorite_folders.push_back("D:\\Projects\\project-" + n + "\\src");
    s.hidden_apps.push_back("C:\\Windows\\System32\\helper" + n + ".exe");
  }
  for (int i = 0; i < 300; ++i) {
    s.favorite_shortcuts["C:\\Program Files\\Vendor " + std::to_string(i) + "\\Application.exe"] =
        std::string(i % 2 ? "Ctrl+Alt+" : "Ctrl+Shift+") +
        letters[static_cast<std::size_t>(i) % letters.size()];
  }
  for (int w = 0; w < 64; ++w) {
    Workspace workspace{"6f1c2d3e-0000-4000-8000-" + std::to_string(100000000000 + w),
                        "Workspace " + std::to_string(w),
                        {},
                        std::nullopt};
    for (int a = 0; a < 16; ++a) {
      workspace.apps.push_back(WorkspaceApp{"C:\\Tools\\tool" + std::to_string(a) + ".exe",
                                            {"--profile", "work", "--window", std::to_string(a)}});
    }
    s.workspaces.push_back(std::move(workspace));
  }
  return s;
}

}  // namespace zorvane::bench
