#pragma once

// The settings code's file-system calls as a table of steps with the answers
// each file system must give, shared by the tests of every implementation.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filesystem.hpp"

namespace zorvane::platform::testing {

// One call and what it answered, as text: "ok", "ok:<content>", "ok:[names]"
// or the code of the failure (an errno value, or the Windows code on Windows).
inline std::string outcome(const IoStatus& status) {
  return status ? "ok" : "errno " + std::to_string(status.error().code);
}

inline std::string outcome(const IoResult<std::string>& read) {
  return read ? "ok:" + read.value() : "errno " + std::to_string(read.error().code);
}

inline std::string outcome(IoResult<std::vector<std::string>> listed) {
  if (!listed) return "errno " + std::to_string(listed.error().code);
  auto names = std::move(listed).value();
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return "ok:[" + joined + "]";
}

inline std::string write_file(FileSystem& files, const std::filesystem::path& path, std::string_view bytes) {
  auto file = files.create_file(path);
  if (!file) return "errno " + std::to_string(file.error().code);
  if (auto written = file.value()->write(bytes); !written) return outcome(written);
  return outcome(file.value()->close());
}

struct Step {
  const char* what;
  std::function<std::string(FileSystem&, const std::filesystem::path& root)> run;
  const char* expected;
  // Where the Windows file system answers otherwise: its own codes, and what
  // its calls allow.
  const char* on_windows = nullptr;
};

// The settings code's calls in the order a save, a backup and a clean-up make
// them, with the failures it tells apart. Every step is checked against the
// real disk too, so the table cannot drift from what the memory model copies.
// Windows answers with its own codes: it has no "is a folder" or "not a
// folder" for a path, so opening a folder as a file is "access denied" (5), a
// missing parent or a file in the way of a path is "path not found" (3), and a
// listing of a file is "the directory name is invalid" (267); MoveFileExW
// replaces only files, so a folder never takes the place of anything (183).
inline std::vector<Step> script() {
  using Path = std::filesystem::path;
  auto at = [](const Path& root, const char* name) { return root / name; };
  return {
      {"make a", [=](FileSystem& f, const Path& r) { return outcome(f.create_directory(at(r, "a"))); }, "ok"},
      {"make a again", [=](FileSystem& f, const Path& r) { return outcome(f.create_directory(at(r, "a"))); },
       "errno 17", "errno 183"},
      {"make below a missing folder",
       [=](FileSystem& f, const Path& r) { return outcome(f.create_directory(at(r, "x/y"))); }, "errno 2",
       "errno 3"},
      {"make a/b/c with parents",
       [=](FileSystem& f, const Path& r) { return outcome(f.create_directories(at(r, "a/b/c"))); }, "ok"},
      {"make existing folders with parents",
       [=](FileSystem& f, const Path& r) { return outcome(f.create_directories(at(r, "a/b"))); }, "ok"},
      {"write a/b/f", [=](FileSystem& f, const Path& r) { return write_file(f, at(r, "a/b/f"), "hello"); },
       "ok"},
      {"write a/bc, a name that starts like a/b",
       [=](FileSystem& f, const Path& r) { return write_file(f, at(r, "a/bc"), "sibling"); }, "ok"},
      {"read at most 3 bytes",
       [=](FileSystem& f, const Path& r) { return outcome(f.read_file(at(r, "a/b/f"), 3)); }, "ok:hel"},
      {"read all", [=](FileSystem& f, const Path& r) { return outcome(f.read_file(at(r, "a/b/f"), 100)); },
       "ok:hello"},
      {"size",
       [=](FileSystem& f, const Path& r) { return std::to_string(f.attributes(at(r, "a/b/f"))->size); }, "5"},
      {"read a folder", [=](FileSystem& f, const Path& r) { return outcome(f.read_file(at(r, "a/b"), 10)); },
       "errno 21", "errno 5"},
      {"read a missing file",
       [=](FileSystem& f, const Path& r) { return outcome(f.read_file(at(r, "a/z"), 10)); }, "errno 2"},
      {"make below a file",
       [=](FileSystem& f, const Path& r) { return outcome(f.create_directory(at(r, "a/bc/d"))); }, "errno 20",
       "errno 3"},
      {"make below a file with parents",
       [=](FileSystem& f, const Path& r) { return outcome(f.create_directories(at(r, "a/bc/d"))); },
       "errno 20", "errno 3"},
      {"create a file over a folder",
       [=](FileSystem& f, const Path& r) { return write_file(f, at(r, "a/b"), "x"); }, "errno 21", "errno 5"},
      {"create a file in a missing folder",
       [=](FileSystem& f, const Path& r) { return write_file(f, at(r, "x/f"), "x"); }, "errno 2", "errno 3"},
      {"list only the folder's own entries",
       [=](FileSystem& f, const Path& r) { return outcome(f.list_directory(at(r, "a/b"))); }, "ok:[c,f]"},
      {"list a file", [=](FileSystem& f, const Path& r) { return outcome(f.list_directory(at(r, "a/bc"))); },
       "errno 20", "errno 267"},
      {"list a missing folder",
       [=](FileSystem& f, const Path& r) { return outcome(f.list_directory(at(r, "x"))); }, "errno 2",
       "errno 3"},
      {"a file replaces a file",
       [=](FileSystem& f, const Path& r) { return outcome(f.rename(at(r, "a/bc"), at(r, "a/b/f"))); }, "ok"},
      {"the replaced file holds the moved bytes",
       [=](FileSystem& f, const Path& r) {
         return outcome(f.read_file(at(r, "a/b/f"), 100)) + " " + outcome(f.read_file(at(r, "a/bc"), 100));
       },
       "ok:sibling errno 2"},
      {"recreating a file empties it",
       [=](FileSystem& f, const Path& r) {
         (void)f.create_file(at(r, "a/b/f"));
         return outcome(f.read_file(at(r, "a/b/f"), 100));
       },
       "ok:"},
      {"rename a missing file",
       [=](FileSystem& f, const Path& r) { return outcome(f.rename(at(r, "a/none"), at(r, "a/g"))); },
       "errno 2"},
      {"a file onto a folder",
       [=](FileSystem& f, const Path& r) { return outcome(f.rename(at(r, "a/b/f"), at(r, "a/b/c"))); },
       "errno 21", "errno 5"},
      {"a folder onto a file",
       [=](FileSystem& f, const Path& r) { return outcome(f.rename(at(r, "a/b/c"), at(r, "a/b/f"))); },
       "errno 20", "errno 183"},
      {"a folder into itself",
       [=](FileSystem& f, const Path& r) { return outcome(f.rename(at(r, "a"), at(r, "a/b/inside"))); },
       "errno 22", "errno 87"},
      {"a folder onto a folder that holds something",
       [=](FileSystem& f, const Path& r) {
         (void)f.create_directory(at(r, "e"));
         (void)write_file(f, at(r, "e/g"), "g");
         return outcome(f.rename(at(r, "a"), at(r, "e")));
       },
       "errno 39", "errno 183"},
      {"a folder moves with everything below it",
       [=](FileSystem& f, const Path& r) {
         const auto moved = outcome(f.rename(at(r, "a"), at(r, "m")));
         return moved + " " + outcome(f.list_directory(at(r, "m/b"))) + " " +
                outcome(f.list_directory(at(r, "a")));
       },
       "ok ok:[c,f] errno 2", "ok ok:[c,f] errno 3"},
      {"a handle writes to its file after the file was renamed",
       [=](FileSystem& f, const Path& r) {
         auto file = f.create_file(at(r, "m/early"));
         if (!file) return std::string("no file");
         (void)f.rename(at(r, "m/early"), at(r, "m/late"));
         (void)file.value()->write("after");
         (void)file.value()->close();
         return outcome(f.read_file(at(r, "m/late"), 100));
       },
       "ok:after"},
      {"a closed handle writes nothing",
       [=](FileSystem& f, const Path& r) {
         auto file = f.create_file(at(r, "m/closed"));
         if (!file) return std::string("no file");
         (void)file.value()->close();
         return outcome(file.value()->write("x")) + " " + outcome(f.read_file(at(r, "m/closed"), 100));
       },
       "errno 9 ok:", "errno 6 ok:"},
      {"flush a folder, a file and a missing one",
       [=](FileSystem& f, const Path& r) {
         return outcome(f.sync_directory(at(r, "m"))) + " " + outcome(f.sync_directory(at(r, "m/late"))) +
                " " + outcome(f.sync_directory(at(r, "x")));
       },
       "ok errno 20 errno 2", "ok errno 267 errno 2"},
      {"removing a folder leaves one whose name starts the same",
       [=](FileSystem& f, const Path& r) {
         (void)f.create_directory(at(r, "mm"));
         const auto removed = outcome(f.remove_all(at(r, "m")));
         return removed + " " + outcome(f.list_directory(r)) + " " + outcome(f.remove_all(at(r, "m")));
       },
       "ok ok:[e,mm] ok"},
      {"names that sort between a folder and what it holds stay apart",
       [=](FileSystem& f, const Path& r) {
         (void)f.create_directories(at(r, "n/b/c"));
         (void)write_file(f, at(r, "n/b/f"), "f");
         (void)write_file(f, at(r, "n/b-x"), "x");
         (void)write_file(f, at(r, "n/b.json"), "j");
         const auto listed =
             outcome(f.list_directory(at(r, "n/b"))) + " " + outcome(f.list_directory(at(r, "n")));
         const auto moved = outcome(f.rename(at(r, "n/b"), at(r, "n/z")));
         return listed + " " + moved + " " + outcome(f.list_directory(at(r, "n"))) + " " +
                outcome(f.read_file(at(r, "n/b.json"), 10)) + " " + outcome(f.list_directory(at(r, "n/z")));
       },
       "ok:[c,f] ok:[b,b-x,b.json] ok ok:[b-x,b.json,z] ok:j ok:[c,f]"},
  };
}

}  // namespace zorvane::platform::testing
