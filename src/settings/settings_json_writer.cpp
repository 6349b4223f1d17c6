#include "settings/settings_json_writer.hpp"

#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json_text.hpp"
#include "settings/settings_json_fields.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

using json_fields::JsonRecord;
using json_fields::Shape;

class SettingsJsonWriter {
 public:
  explicit SettingsJsonWriter(bool indented) : indented_(indented) { out_.reserve(128); }

  std::string take() && { return std::move(out_); }

  template <JsonRecord Record>
  void write(const Record& record) {
    write_fields(record, std::make_index_sequence<json_fields::kFieldCount<Record>>{});
  }

 private:
  template <JsonRecord Record, std::size_t... I>
  void write_fields(const Record& record, std::index_sequence<I...>) {
    out_ += '{';
    ++depth_;
    (write_member(I == 0, Shape<Record>::kKeys[I], record.*std::get<I>(Shape<Record>::kMembers)), ...);
    --depth_;
    new_line();
    out_ += '}';
  }

  template <typename T>
  void write_member(bool first, std::string_view key, const T& value) {
    if (!first) out_ += ',';
    new_line();
    append_json_string(out_, key);
    out_ += indented_ ? ": " : ":";
    write(value);
  }

  template <typename T>
  void write_element(bool first, const T& value) {
    if (!first) out_ += ',';
    new_line();
    write(value);
  }

  void write(bool value) { out_ += value ? "true" : "false"; }
  void write(std::uint32_t value) { append_unsigned(out_, value); }
  void write(float value) { append_float32(out_, value); }
  void write(const std::string& value) { append_json_string(out_, value); }

  template <typename T>
  void write(const std::optional<T>& value) {
    if (!value) {
      out_ += "null";
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      append_signed(out_, *value);
    } else {
      write(*value);
    }
  }

  template <typename T>
  void write(const std::vector<T>& values) {
    if (values.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    bool first = true;
    for (const T& value : values) {
      write_element(first, value);
      first = false;
    }
    --depth_;
    new_line();
    out_ += ']';
  }

  void write(const ShortcutMap& entries) {
    if (entries.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    bool first = true;
    for (const auto& [key, value] : entries) {
      write_member(first, key, value);
      first = false;
    }
    --depth_;
    new_line();
    out_ += '}';
  }

  void new_line() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  std::string out_;
  std::size_t depth_ = 0;
  bool indented_;
};

std::string write_settings(const AppSettings& settings, bool indented) {
  SettingsJsonWriter writer(indented);
  writer.write(settings);
  return std::move(writer).take();
}

}  // namespace

Result<std::string> app_settings_to_json(Result<AppSettings> outcome) {
  if (!outcome) return std::move(outcome).take_error();
  try {
    return write_settings(outcome.value(), /*indented=*/false);
  } catch (const std::bad_alloc&) {
    return make_error("out of memory while writing the settings");
  }
}

Result<std::string> app_settings_to_pretty_json(const AppSettings& settings) {
  try {
    return write_settings(settings, /*indented=*/true);
  } catch (const std::bad_alloc&) {
    return make_error("out of memory while writing the settings");
  }
}

}  // namespace zorvane::settings
