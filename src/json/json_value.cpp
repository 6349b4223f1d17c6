#include "json/json_value.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zorvane::json {
namespace {

// Builds the tree like nlohmann's own DOM parser, but refuses nesting beyond
// kMaxJsonDepth and reads "-0" as the float it is instead of the integer 0.
class BoundedTreeBuilder {
 public:
  BoundedTreeBuilder(JsonValue& root, std::vector<std::string>* repeated_keys)
      : root_(root), repeated_keys_(repeated_keys) {}

  bool null() { return place(nullptr) != nullptr; }
  bool boolean(bool value) { return place(value) != nullptr; }
  bool number_integer(JsonValue::number_integer_t value) {
    // The lexer reports an integer as signed only when it has a minus sign, so
    // a signed zero can only have been written as "-0".
    if (value == 0) return place(-0.0) != nullptr;
    return place(value) != nullptr;
  }
  bool number_unsigned(JsonValue::number_unsigned_t value) { return place(value) != nullptr; }
  bool number_float(JsonValue::number_float_t value, const JsonValue::string_t& /*text*/) {
    return place(value) != nullptr;
  }
  bool string(JsonValue::string_t& value) { return place(std::move(value)) != nullptr; }
  bool binary(JsonValue::binary_t& /*value*/) { return false; }

  bool start_object(std::size_t /*elements*/) { return open(JsonValue::value_t::object); }
  bool key(JsonValue::string_t& key) {
    auto& members = stack_.back()->get_ref<JsonValue::object_t&>();
    if (repeated_keys_ != nullptr && members.find(key) != members.end()) {
      repeated_keys_->push_back((pointer_ / key).to_string());
    }
    if (repeated_keys_ != nullptr) current_key_ = key;
    // operator[] finds an existing member, so a repeated key is overwritten and
    // the last occurrence wins.
    member_ = &members[std::move(key)];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(JsonValue::value_t::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    message_ = error.what();
    return false;
  }

  std::string message() const {
    if (!message_.empty()) return message_;
    if (too_deep_) return "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return "invalid JSON";
  }

 private:
  template <typename V>
  JsonValue* place(V&& value) {
    if (stack_.empty()) {
      root_ = JsonValue(std::forward<V>(value));
      return &root_;
    }
    JsonValue& parent = *stack_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<JsonValue::array_t&>();
      elements.emplace_back(std::forward<V>(value));
      return &elements.back();
    }
    *member_ = JsonValue(std::forward<V>(value));
    return member_;
  }

  bool open(JsonValue::value_t kind) {
    if (stack_.size() >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    if (repeated_keys_ != nullptr && !stack_.empty()) {
      const JsonValue& parent = *stack_.back();
      pointer_.push_back(parent.is_array() ? std::to_string(parent.size()) : current_key_);
    }
    stack_.push_back(place(JsonValue(kind)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    if (repeated_keys_ != nullptr && !stack_.empty()) pointer_.pop_back();
    return true;
  }

  JsonValue& root_;
  std::vector<std::string>* repeated_keys_;
  // Where the innermost open container sits; kept only when repeats are noted.
  JsonValue::json_pointer pointer_;
  std::string current_key_;
  std::vector<JsonValue*> stack_;
  JsonValue* member_ = nullptr;
  std::string message_;
  bool too_deep_ = false;
};

Result<JsonValue> parse(std::string_view text, std::vector<std::string>* repeated_keys) {
  // The reader takes a NUL byte for the end of the input, which would let
  // anything after it through unread; JSON allows none outside an escape.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return make_error("syntax error at byte " + std::to_string(nul + 1) + ": a NUL byte is not JSON");
  }
  JsonValue root;
  BoundedTreeBuilder builder(root, repeated_keys);
  const bool ok =
      JsonValue::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) return make_error(builder.message());
  return root;
}

}  // namespace

Result<JsonValue> parse_json_value(std::string_view text) { return parse(text, nullptr); }

Result<JsonValue> parse_json_value(std::string_view text, std::vector<std::string>& repeated_keys) {
  repeated_keys.clear();
  return parse(text, &repeated_keys);
}

}  // namespace zorvane::json
