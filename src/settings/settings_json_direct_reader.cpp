#include "settings/settings_json_direct_reader.hpp"

#include <array>
#include <bitset>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json_text.hpp"
#include "json/json_value.hpp"
#include "settings/settings_json_fields.hpp"

namespace zorvane::settings {
namespace {

using json_fields::JsonRecord;
using json_fields::kFieldCount;
using json_fields::Shape;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence at `p` (whose first byte is
// 0x80 or above), or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_sequence_length(const char* p, const char* end) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto follows = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return static_cast<std::size_t>(end - p) > i && byte(i) >= low && byte(i) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
  if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// A number's text, checked against the JSON grammar.
struct NumberText {
  std::string_view text;
  bool negative = false;
  bool integer = true;  // no fraction and no exponent
};

// Every function answers false to give up: the document then goes to the
// value-model reader, which has the final word on it.
class DirectReader {
 public:
  explicit DirectReader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  std::optional<AppSettings> read_document() {
    skip_white_space();
    AppSettings record{};
    if (!read_record(record)) return std::nullopt;
    skip_white_space();
    if (p_ != end_) return std::nullopt;
    return record;
  }

  bool read_value(bool& out) {
    if (literal("true")) {
      out = true;
      return true;
    }
    if (literal("false")) {
      out = false;
      return true;
    }
    return false;
  }

  bool read_value(std::string& out) {
    if (peek() != '"') return false;
    std::string_view text;
    if (!read_string(text, out)) return false;
    if (text.data() != out.data()) out.assign(text);
    return true;
  }

  bool read_value(std::optional<std::string>& out) {
    if (literal("null")) {
      out.reset();
      return true;
    }
    return read_value(out.emplace());
  }

  bool read_value(std::uint32_t& out) {
    NumberText number;
    std::uint64_t value = 0;
    if (!read_number(number) || number.negative || !number.integer || !parse_integer(number, value) ||
        value > std::numeric_limits<std::uint32_t>::max()) {
      return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
  }

  bool read_value(std::optional<std::int32_t>& out) {
    if (literal("null")) {
      out.reset();
      return true;
    }
    NumberText number;
    std::int64_t value = 0;
    // "-0" is a float to the value model, which a 32-bit integer refuses.
    if (!read_number(number) || !number.integer || !parse_integer(number, value) ||
        (number.negative && value == 0) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
  }

  bool read_value(float& out) {
    NumberText number;
    if (!read_number(number)) return false;
    if (number.integer && !number.negative) {
      std::uint64_t value = 0;
      if (!parse_integer(number, value)) return false;
      out = static_cast<float>(value);
      return true;
    }
    if (number.integer) {
      std::int64_t value = 0;
      if (!parse_integer(number, value)) return false;
      // "-0" is the float minus zero, which the double below keeps.
      if (value != 0) {
        out = static_cast<float>(value);
        return true;
      }
    }
    double value = 0;
    // Out of range includes overflow, which the value model refuses.
    if (!parse_double(number, value)) return false;
    out = json_fields::narrow_to_float32(value);
    return true;
  }

  bool read_value(std::vector<std::string>& out) {
    out.clear();
    return read_elements([&] { return read_value(out.emplace_back()); });
  }

  template <JsonRecord Record>
  bool read_value(std::vector<Record>& out) {
    out.clear();
    return read_elements([&] { return read_record(out.emplace_back()); });
  }

  bool read_value(ShortcutMap& out) {
    out.clear();
    return read_members([&](std::string_view key) {
      // The writer gives the keys in ascending order, so the hint is usually right.
      auto entry = out.end();
      if (out.empty() || out.rbegin()->first < key) {
        entry = out.emplace_hint(out.end(), key, std::string());
      } else {
        bool inserted = false;
        std::tie(entry, inserted) = out.try_emplace(std::string(key));
        // A key given twice is left to the value model, which keeps the last.
        if (!inserted) return false;
      }
      return read_value(entry->second);
    });
  }

  bool read_value(FortniteSettings& out) { return read_record(out); }

 private:
  template <JsonRecord Record>
  using FieldReader = bool (*)(DirectReader&, Record&);

  template <JsonRecord Record, std::size_t I>
  static bool read_field(DirectReader& reader, Record& record) {
    return reader.read_value(record.*std::get<I>(Shape<Record>::kMembers));
  }

  template <JsonRecord Record, std::size_t... I>
  static constexpr auto make_field_readers(std::index_sequence<I...>) {
    return std::array<FieldReader<Record>, sizeof...(I)>{&read_field<Record, I>...};
  }

  // The position of the field named `key`, trying first the one after the last
  // field read: a document the program wrote gives its keys in field order.
  template <JsonRecord Record>
  static std::optional<std::size_t> find_field(std::string_view key, std::size_t next) {
    if (next < kFieldCount<Record> && Shape<Record>::kKeys[next] == key) return next;
    return json_fields::field_from_key<Record>(key);
  }

  // Only the keyed form; a record given as an array goes the other way.
  template <JsonRecord Record>
  bool read_record(Record& record) {
    static constexpr auto kReaders =
        make_field_readers<Record>(std::make_index_sequence<kFieldCount<Record>>{});
    std::bitset<kFieldCount<Record>> given;
    std::size_t next = 0;
    const bool read = read_members([&](std::string_view key) {
      const auto index = find_field<Record>(key, next);
      if (!index) return skip_value();
      if (given[*index]) return false;
      given.set(*index);
      next = *index + 1;
      return kReaders[*index](*this, record);
    });
    if (!read) return false;
    for (std::size_t i = 0; i < Shape<Record>::kRequired; ++i) {
      if (!given[i]) return false;
    }
    if constexpr (std::is_same_v<Record, AppSettings>) {
      // Any other version needs the migration or the refusal of the other path.
      if (!given[0] || record.version != kSchemaVersion) return false;
      if (!given.all()) {
        AppSettings defaults = default_settings();
        json_fields::take_defaults(record, defaults, given, std::make_index_sequence<kFieldCount<Record>>{});
      }
    }
    return true;
  }

  char peek() const { return p_ != end_ ? *p_ : '\0'; }

  void skip_white_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool open(char bracket) {
    if (peek() != bracket || depth_ >= json::kMaxJsonDepth) return false;
    ++p_;
    ++depth_;
    skip_white_space();
    return true;
  }

  // Calls on_member(key) for each member of the object at p_, with p_ at the
  // member's value. The key may point into a buffer that the next key reuses.
  template <typename OnMember>
  bool read_members(OnMember&& on_member) {
    if (!open('{')) return false;
    if (peek() == '}') return close();
    while (true) {
      std::string_view key;
      if (peek() != '"' || !read_string(key, key_buffer_)) return false;
      skip_white_space();
      if (peek() != ':') return false;
      ++p_;
      skip_white_space();
      if (!on_member(key)) return false;
      skip_white_space();
      if (peek() == '}') return close();
      if (peek() != ',') return false;
      ++p_;
      skip_white_space();
    }
  }

  template <typename OnElement>
  bool read_elements(OnElement&& on_element) {
    if (!open('[')) return false;
    if (peek() == ']') return close();
    while (true) {
      if (!on_element()) return false;
      skip_white_space();
      if (peek() == ']') return close();
      if (peek() != ',') return false;
      ++p_;
      skip_white_space();
    }
  }

  bool close() {
    ++p_;
    --depth_;
    return true;
  }

  // The string at p_ (at its opening quote). Its text is the bytes between the
  // quotes when it holds no escape; otherwise it is decoded into `buffer`.
  bool read_string(std::string_view& text, std::string& buffer) {
    ++p_;
    const char* start = p_;
    const char* run = p_;
    bool escaped = false;
    while (true) {
      p_ = json::find_string_special(p_, end_, /*stop_at_non_ascii=*/true);
      if (p_ == end_) return false;
      const auto byte = static_cast<unsigned char>(*p_);
      if (byte == '"') {
        if (escaped) {
          buffer.append(run, p_);
          text = buffer;
        } else {
          text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        }
        ++p_;
        return true;
      }
      if (byte == '\\') {
        if (!escaped) buffer.clear();
        escaped = true;
        buffer.append(run, p_);
        ++p_;
        if (!read_escape(buffer)) return false;
        run = p_;
        continue;
      }
      if (byte < 0x20) return false;
      const std::size_t length = utf8_sequence_length(p_, end_);
      if (length == 0) return false;
      p_ += length;
    }
  }

  bool read_escape(std::string& out) {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return read_unicode_escape(out);
      default:
        return false;
    }
  }

  bool read_hex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      std::uint32_t digit = 0;
      if (is_digit(c)) {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      value = value << 4 | digit;
    }
    return true;
  }

  // After "\u": one code point, a surrogate pair only as a whole.
  bool read_unicode_escape(std::string& out) {
    std::uint32_t code_point = 0;
    if (!read_hex4(code_point) || (code_point >= 0xDC00 && code_point <= 0xDFFF)) return false;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
  }

  bool read_digits() {
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return true;
  }

  bool read_number(NumberText& number) {
    const char* start = p_;
    if (peek() == '-') {
      number.negative = true;
      ++p_;
    }
    if (peek() == '0') {
      ++p_;
    } else if (!read_digits()) {
      return false;
    }
    if (peek() == '.') {
      number.integer = false;
      ++p_;
      if (!read_digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      number.integer = false;
      ++p_;
      if (peek() == '+' || peek() == '-') ++p_;
      if (!read_digits()) return false;
    }
    number.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  // Fails beyond 64 bits, where the value model keeps a float instead.
  template <typename Integer>
  static bool parse_integer(const NumberText& number, Integer& value) {
    const char* end = number.text.data() + number.text.size();
    const auto result = std::from_chars(number.text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
  }

  // Fails where the number is out of a double's range. An underflow would be
  // taken by the value model, but leaving it to that model is still right.
  static bool parse_double(const NumberText& number, double& value) {
    const char* end = number.text.data() + number.text.size();
    const auto result = std::from_chars(number.text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
  }

  // The value model refuses a number beyond the range of a double, and takes an
  // integer beyond 64 bits as one.
  static bool number_is_finite(const NumberText& number) {
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    if (number.integer &&
        (number.negative ? parse_integer(number, signed_value) : parse_integer(number, unsigned_value))) {
      return true;
    }
    double value = 0;
    return parse_double(number, value);
  }

  // Checks a value that no field takes.
  bool skip_value() {
    switch (peek()) {
      case '"': {
        std::string_view text;
        return read_string(text, skip_buffer_);
      }
      case '{':
        return read_members([&](std::string_view) { return skip_value(); });
      case '[':
        return read_elements([&] { return skip_value(); });
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default: {
        NumberText number;
        return read_number(number) && number_is_finite(number);
      }
    }
  }

  const char* p_;
  const char* end_;
  std::size_t depth_ = 0;
  std::string key_buffer_;
  std::string skip_buffer_;
};

}  // namespace

std::optional<AppSettings> read_current_settings_directly(std::string_view bytes) {
  return DirectReader(bytes).read_document();
}

}  // namespace zorvane::settings
