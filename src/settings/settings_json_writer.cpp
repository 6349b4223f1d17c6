/*
 * Produces JSON text by running the same SettingsJsonWriter twice over one record: first into
 * SizeCount, which adds up an upper bound, then into TextOutput, which fills a buffer of that size
 * without bounds checks. Both passes must therefore make the same calls in the same order, and
 * each put of TextOutput must write no more than its SizeCount counterpart counts. The text is cut
 * to its real length at the end, and running out of memory becomes an error result.
 */
#include "settings/settings_json_writer.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json_text.hpp"
#include "settings/settings_json_fields.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

using json_fields::JsonRecord;
using json_fields::Shape;

// The longest text of a 64-bit integer: "-9223372036854775808".
constexpr std::size_t kMaxIntegerTextSize = 20;

// Counts the bytes a write produces at most (exactly, but for numbers), so that
// the text can be written into one buffer sized up front.
class SizeCount {
 public:
  void put(char) { ++size_; }
  void put(std::string_view text) { size_ += text.size(); }
  void put_spaces(std::size_t count) { size_ += count; }
  void put_string(std::string_view text) { size_ += json_string_size(text); }
  void put_float(float) { size_ += kMaxFloat32TextSize; }
  // Numbers are counted at their longest possible text, so 7 in an unsigned field reserves 20
  // bytes though it writes 1; take() later removes the 19 left over.
  void put_unsigned(std::uint64_t) { size_ += kMaxIntegerTextSize; }
  void put_signed(std::int64_t) { size_ += kMaxIntegerTextSize; }

  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes into a buffer of the size that SizeCount gave for the same writes.
class TextOutput {
 public:
  // next_ points into text_, so text_ has to be declared first, and the object must not be copied
  // or moved while writing goes on.
  explicit TextOutput(std::size_t size) : text_(size, '\0'), next_(text_.data()) {}

  void put(char c) { *next_++ = c; }
  void put(std::string_view text) {
    std::memcpy(next_, text.data(), text.size());
    next_ += text.size();
  }
  void put_spaces(std::size_t count) {
    std::memset(next_, ' ', count);
    next_ += count;
  }
  void put_string(std::string_view text) { next_ = write_json_string(next_, text); }
  void put_float(float value) { next_ = write_float32(next_, value); }
  void put_unsigned(std::uint64_t value) {
    // The conversion cannot run out of room: 18446744073709551615 has exactly 20 digits, and the
    // counting pass set 20 bytes aside for this call.
    next_ = std::to_chars(next_, next_ + kMaxIntegerTextSize, value).ptr;
  }
  void put_signed(std::int64_t value) {
    next_ = std::to_chars(next_, next_ + kMaxIntegerTextSize, value).ptr;
  }

  std::string take() && {
    text_.resize(static_cast<std::size_t>(next_ - text_.data()));
    return std::move(text_);
  }

 private:
  std::string text_;
  char* next_;
};

// Whether a key can be written between quotes as it stands.
constexpr bool needs_no_escape(std::string_view key) {
  for (const char c : key) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

template <JsonRecord Record>
constexpr bool keys_need_no_escape() {
  for (const std::string_view key : Shape<Record>::kKeys) {
    if (!needs_no_escape(key)) return false;
  }
  return true;
}

static_assert(keys_need_no_escape<AppSettings>() && keys_need_no_escape<Workspace>() &&
              keys_need_no_escape<WorkspaceApp>() && keys_need_no_escape<FortniteSettings>());

template <typename Output>
class SettingsJsonWriter {
 public:
  SettingsJsonWriter(Output& out, bool indented) : out_(out), indented_(indented) {}

  template <JsonRecord Record>
  void write(const Record& record) {
    write_fields(record, std::make_index_sequence<json_fields::kFieldCount<Record>>{});
  }

 private:
  // The comma fold runs left to right, so fields come out in table order. Depth rises before the
  // first field and falls before the closing brace, which puts that brace at the indentation of
  // the record itself.
  template <JsonRecord Record, std::size_t... I>
  void write_fields(const Record& record, std::index_sequence<I...>) {
    out_.put('{');
    ++depth_;
    (write_field(I == 0, Shape<Record>::kKeys[I], record.*std::get<I>(Shape<Record>::kMembers)), ...);
    --depth_;
    new_line();
    out_.put('}');
  }

  // A record's own keys need no escaping (checked above).
  template <typename T>
  void write_field(bool first, std::string_view key, const T& value) {
    if (!first) out_.put(',');
    new_line();
    out_.put('"');
    out_.put(key);
    out_.put(indented_ ? std::string_view("\": ") : std::string_view("\":"));
    write(value);
  }

  template <typename T>
  void write_element(bool first, const T& value) {
    if (!first) out_.put(',');
    new_line();
    write(value);
  }

  void write(bool value) { out_.put(value ? std::string_view("true") : std::string_view("false")); }
  void write(std::uint32_t value) { out_.put_unsigned(value); }
  void write(float value) { out_.put_float(value); }
  void write(const std::string& value) { out_.put_string(value); }

  template <typename T>
  void write(const std::optional<T>& value) {
    if (!value) {
      out_.put("null");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      // There is no write overload for std::int32_t, and passing one on would be ambiguous between
      // bool, std::uint32_t and float, so this case goes to the output directly.
      out_.put_signed(*value);
    } else {
      write(*value);
    }
  }

  template <typename T>
  void write(const std::vector<T>& values) {
    // Handled apart because the general path would put a line break between the brackets in the
    // indented layout.
    if (values.empty()) {
      out_.put("[]");
      return;
    }
    out_.put('[');
    ++depth_;
    bool first = true;
    for (const T& value : values) {
      write_element(first, value);
      first = false;
    }
    --depth_;
    new_line();
    out_.put(']');
  }

  void write(const ShortcutMap& entries) {
    if (entries.empty()) {
      out_.put("{}");
      return;
    }
    out_.put('{');
    ++depth_;
    bool first = true;
    for (const auto& [key, value] : entries) {
      if (!first) out_.put(',');
      first = false;
      new_line();
      // Shortcut keys are data held in the record rather than fixed names, so unlike a record's
      // own keys they are escaped.
      out_.put_string(key);
      out_.put(indented_ ? std::string_view(": ") : std::string_view(":"));
      out_.put_string(value);
    }
    --depth_;
    new_line();
    out_.put('}');
  }

  void new_line() {
    if (!indented_) return;
    out_.put('\n');
    // Fields of the outer record are at depth 1 and get 2 spaces; elements of a list among them
    // are at depth 2 and get 4. The outer closing brace is written at depth 0 with none.
    out_.put_spaces(2 * depth_);
  }

  Output& out_;
  std::size_t depth_ = 0;
  bool indented_;
};

std::string write_settings(const AppSettings& settings, bool indented) {
  SizeCount count;
  SettingsJsonWriter<SizeCount>(count, indented).write(settings);
  TextOutput out(count.size());
  SettingsJsonWriter<TextOutput>(out, indented).write(settings);
  return std::move(out).take();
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
