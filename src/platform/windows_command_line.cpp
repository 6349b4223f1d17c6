/*
 * Builds the single text a Windows process receives from a program path and its arguments, and
 * splits such a text again. The builder checks the path, turns down batch files with arguments
 * cmd.exe would interpret, then quotes each argument and joins them with single blanks. The
 * splitter reads the first word by a simpler rule and the later ones by the backslash and quote
 * rules the quoting writes for, so a change to one side has to be matched in the other. No state
 * is kept between calls.
 */
#include "platform/windows_command_line.hpp"

namespace zorvane::platform {

namespace {

bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

bool needs_quotes(std::u16string_view text) {
  // Written bare, an empty argument would leave only a blank on the line and vanish when it is
  // split.
  if (text.empty()) return true;
  for (char16_t unit : text) {
    if (is_blank(unit) || unit == u'\n' || unit == u'\v' || unit == u'"') return true;
  }
  return false;
}

// Only `text` is folded, so `lower` has to be given in lower case. 'B' (66) becomes 'b' (98);
// units outside A to Z are compared as they are.
bool is_ascii_match(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
    if (unit != lower[i]) return false;
  }
  return true;
}

// Works on the text alone, without looking at the disk. "C:\tools\Run.BAT. " gives the name
// "Run.BAT. ", loses its trailing blank and dot, and leaves the extension "BAT", which matches.
bool is_batch_file(std::u16string_view executable) {
  while (!executable.empty() && (executable.back() == u'\\' || executable.back() == u'/'))
    executable.remove_suffix(1);
  const std::size_t slash = executable.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? executable : executable.substr(slash + 1);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view extension = name.substr(dot + 1);
  return is_ascii_match(extension, u"bat") || is_ascii_match(extension, u"cmd");
}

}  // namespace

bool batch_file_refuses_arguments(std::u16string_view executable,
                                  const std::vector<std::u16string>& arguments) {
  if (!is_batch_file(executable)) return false;
  for (const auto& argument : arguments) {
    if (argument.find_first_of(u"&|<>^%\"") != std::u16string::npos) return true;
  }
  return false;
}

std::u16string quote_windows_argument(std::u16string_view argument) {
  if (!needs_quotes(argument)) return std::u16string(argument);
  std::u16string out;
  out.reserve(argument.size() + 2);
  out.push_back(u'"');
  // Backslashes are held back until the next unit shows whether they stand before a quote;
  // elsewhere they mean themselves and are written unchanged.
  std::size_t backslashes = 0;
  for (char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit == u'"') {
      // One backslash before a quote becomes three: the splitter halves them to one backslash and
      // takes the odd one as the escape of the quote.
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out.push_back(unit);
  }
  // Backslashes before the closing quote would escape it.
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

WinResult<std::u16string> windows_command_line(std::u16string_view executable,
                                               const std::vector<std::u16string>& arguments) {
  // The name is read without escapes, so there is no way to write a quote inside it.
  if (executable.empty() || executable.find(u'"') != std::u16string_view::npos ||
      executable.find(u'\0') != std::u16string_view::npos)
    return win_error(win_code::invalid_parameter);
  if (batch_file_refuses_arguments(executable, arguments)) return win_error(win_code::invalid_parameter);
  std::u16string line;
  // The path does not go through quote_windows_argument: that would double backslashes before the
  // closing quote, and the name's reader would keep both.
  const bool quoted = executable.find_first_of(u" \t") != std::u16string_view::npos;
  if (quoted) line.push_back(u'"');
  line.append(executable);
  if (quoted) line.push_back(u'"');
  for (const auto& argument : arguments) {
    if (argument.find(u'\0') != std::u16string::npos) return win_error(win_code::invalid_parameter);
    line.push_back(u' ');
    line += quote_windows_argument(argument);
  }
  return line;
}

std::vector<std::u16string> split_windows_command_line(std::u16string_view line) {
  std::vector<std::u16string> out;
  std::size_t i = 0;
  // The program's name: no escapes, quotes only group.
  {
    std::u16string name;
    if (i < line.size() && line[i] == u'"') {
      ++i;
      while (i < line.size() && line[i] != u'"') name.push_back(line[i++]);
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && !is_blank(line[i])) name.push_back(line[i++]);
    }
    // Added even when empty, so the result has at least one entry, also for an empty line.
    out.push_back(std::move(name));
  }
  while (true) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool in_quotes = false;
    while (i < line.size()) {
      const char16_t unit = line[i];
      if (unit == u'\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++count;
          ++i;
        }
        // After an even run the quote stays unread, and the next turn of the loop treats it as a
        // delimiter: two backslashes and a quote give one backslash and a change of quoting.
        // Without a quote behind them all backslashes are kept, as in C:\dir.
        if (i < line.size() && line[i] == u'"') {
          argument.append(count / 2, u'\\');
          if (count % 2 == 1) {
            argument.push_back(u'"');
            ++i;
          }
        } else {
          argument.append(count, u'\\');
        }
        continue;
      }
      if (unit == u'"') {
        // Inside quotes, a doubled quote is a literal quote.
        if (in_quotes && i + 1 < line.size() && line[i + 1] == u'"') {
          argument.push_back(u'"');
          i += 2;
          continue;
        }
        // Quotes may open and close in the middle of an argument: a" "b is the one argument "a b".
        in_quotes = !in_quotes;
        ++i;
        continue;
      }
      if (!in_quotes && is_blank(unit)) break;
      argument.push_back(unit);
      ++i;
    }
    out.push_back(std::move(argument));
  }
  return out;
}

}  // namespace zorvane::platform
