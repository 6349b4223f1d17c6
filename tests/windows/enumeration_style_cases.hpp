#pragma once

// Windows of one other process with the styles, states, sizes, titles and
// classes the enumeration decides on, and the entry each one gives. The
// simulated desktop's test and the real desktop's test (a helper process
// opens these as real windows) run the same table.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.hpp"

namespace zorvane::windows::testing {

struct StyleCase {
  std::u16string title;  // raw UTF-16 as the window holds it
  std::uint64_t ex_style = 0;
  bool visible = true;
  bool minimised = false;
  bool maximised = false;
  // Owned by the case below it (so it sits above its owner).
  bool owned = false;
  std::int32_t width = 400;
  std::int32_t height = 300;
  std::u16string class_name = u"ZorvaneStyleCase";
  // The entry's title in UTF-8; empty when the window is left out.
  std::string listed_as;
};

inline const std::string kLeftOut;

// Topmost first.
inline std::vector<StyleCase> enumeration_style_cases() {
  namespace ex = platform::ex_style;
  std::vector<StyleCase> cases;
  auto add = [&](StyleCase c) { cases.push_back(std::move(c)); };
  add({.title = u"Plain window", .listed_as = "Plain window"});
  add({.title = u"Tool palette", .ex_style = ex::tool_window, .listed_as = kLeftOut});
  add({.title = u"Tool with taskbar entry",
       .ex_style = ex::tool_window | ex::app_window,
       .listed_as = "Tool with taskbar entry"});
  add({.title = u"Notification", .ex_style = ex::no_activate, .listed_as = kLeftOut});
  add({.title = u"Owned dialog", .owned = true, .listed_as = "Owned dialog"});
  add({.title = u"Hidden owner", .visible = false, .listed_as = kLeftOut});
  add({.title = u"Narrow", .width = 79, .height = 600, .listed_as = kLeftOut});
  add({.title = u"Narrow minimised",
       .minimised = true,
       .width = 79,
       .height = 600,
       .listed_as = "Narrow minimised"});
  add({.title = u"Low", .width = 600, .height = 59, .listed_as = kLeftOut});
  add({.title = u"Just big enough", .width = 80, .height = 60, .listed_as = "Just big enough"});
  add({.title = u"Maximised", .maximised = true, .listed_as = "Maximised"});
  add({.title = u"  Padded title \u3000", .listed_as = "Padded title"});
  add({.title = u" \t ", .listed_as = kLeftOut});
  add({.title = u"Notes \U0001F600 draft", .listed_as = "Notes \xF0\x9F\x98\x80 draft"});
  add({.title = std::u16string(u"Broken ") + char16_t{0xD800} + u" title",
       .listed_as = "Broken \xEF\xBF\xBD title"});
  add({.title = u"Program Manager", .class_name = u"Progman", .listed_as = kLeftOut});
  add({.title = u"Not the shell", .class_name = u"WORKERW", .listed_as = "Not the shell"});
  add({.title = u"Report.txt - Editor", .listed_as = "Report.txt - Editor"});
  // The same title in another case, lower down in the same process.
  add({.title = u"report.TXT - editor", .listed_as = kLeftOut});
  return cases;
}

// The titles the enumeration gives for the table, in its order.
inline std::vector<std::string> listed_style_titles() {
  std::vector<std::string> out;
  for (const auto& c : enumeration_style_cases())
    if (!c.listed_as.empty()) out.push_back(c.listed_as);
  return out;
}

}  // namespace zorvane::windows::testing
