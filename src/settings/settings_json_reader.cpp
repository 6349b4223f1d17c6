/*
 * Builds settings records from a parsed JSON tree by walking a per-record table of keys and member
 * pointers. read_record chooses the keyed or the positional route by JSON kind, both routes call
 * through kFieldReaders into the read_into overload for the member's type, and lists and nested
 * records lead back to read_record. The constness of V travels down this whole chain and decides
 * whether strings are moved out or copied. The first failure returns at once, and the partly
 * filled record is dropped with it.
 */
#include "settings/settings_json_reader.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "json/json_errors.hpp"
#include "settings/settings_json_fields.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

using json_fields::JsonRecord;
using json_fields::kFieldCount;
using json_fields::Shape;
using Kind = JsonValue::value_t;

// V is JsonValue when the reader takes the value over and const JsonValue when
// it only looks at it; the same code serves both.
template <typename V>
constexpr bool kTakesOver = !std::is_const_v<V>;

template <typename V>
using ArrayOf = std::conditional_t<kTakesOver<V>, JsonValue::array_t, const JsonValue::array_t>;
template <typename V>
using ObjectOf = std::conditional_t<kTakesOver<V>, JsonValue::object_t, const JsonValue::object_t>;

// Used when the JSON kind itself does not fit; out_of_range is for a number of an acceptable kind
// that the field cannot hold. For a 32-bit unsigned field, "7" in quotes is the former and -7 the
// latter.
Status wrong_kind(const JsonValue& found, std::string_view expected) {
  return make_error(invalid_type_message(found, expected));
}
Status out_of_range(const JsonValue& found, std::string_view expected) {
  return make_error(invalid_value_message(found, expected));
}

template <typename V>
std::string take_string(V& value) {
  // Callers check is_string first, because the reference is bound to the string held in the value.
  // After a move that string's content is unspecified, so the value must not be read again.
  if constexpr (kTakesOver<V>) {
    return std::move(value.template get_ref<std::string&>());
  } else {
    return value.template get_ref<const std::string&>();
  }
}

// Integers read as signed may still be non-negative when a value was built in
// code rather than parsed; they count as non-negative integers then.
std::optional<std::uint64_t> non_negative_integer(const JsonValue& value) {
  if (value.type() == Kind::number_unsigned) return value.get<std::uint64_t>();
  if (value.type() == Kind::number_integer && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}
// Together with non_negative_integer this splits the integers into two disjoint halves: -5 is
// found here, 5 there, and 5.0 by neither. Each half can then be compared with a limit of its own
// signedness.
std::optional<std::int64_t> negative_integer(const JsonValue& value) {
  if (value.type() == Kind::number_integer && value.get<std::int64_t>() < 0) return value.get<std::int64_t>();
  return std::nullopt;
}

template <JsonRecord Record, typename V>
Result<Record> read_record(V& value);

template <typename V>
Status read_into(V& value, bool& out) {
  if (!value.is_boolean()) return wrong_kind(value, expected::kBoolean);
  out = value.template get<bool>();
  return {};
}

template <typename V>
Status read_into(V& value, std::string& out) {
  if (!value.is_string()) return wrong_kind(value, expected::kString);
  out = take_string(value);
  return {};
}

template <typename V>
Status read_into(V& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  if (!value.is_string()) return wrong_kind(value, expected::kString);
  out = take_string(value);
  return {};
}

template <typename V>
Status read_into(V& value, std::uint32_t& out) {
  if (const auto n = non_negative_integer(value)) {
    if (*n > std::numeric_limits<std::uint32_t>::max()) return out_of_range(value, expected::kUnsigned32);
    out = static_cast<std::uint32_t>(*n);
    return {};
  }
  // A negative integer is still an integer, so -1 is reported as a bad value, as 4294967296 is
  // above, while 1.0 falls through to the wrong-kind message.
  if (negative_integer(value)) return out_of_range(value, expected::kUnsigned32);
  return wrong_kind(value, expected::kUnsigned32);
}

template <typename V>
Status read_into(V& value, std::optional<std::int32_t>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  if (const auto n = non_negative_integer(value)) {
    if (*n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return out_of_range(value, expected::kSigned32);
    }
    out = static_cast<std::int32_t>(*n);
    return {};
  }
  if (const auto n = negative_integer(value)) {
    if (*n < std::numeric_limits<std::int32_t>::min()) return out_of_range(value, expected::kSigned32);
    out = static_cast<std::int32_t>(*n);
    return {};
  }
  return wrong_kind(value, expected::kSigned32);
}

// Integers are accepted for float fields without a range check, since a float covers the whole
// 64-bit range at reduced precision: 16777217 is stored as 16777216.
template <typename V>
Status read_into(V& value, float& out) {
  if (const auto n = non_negative_integer(value)) {
    out = static_cast<float>(*n);
  } else if (const auto m = negative_integer(value)) {
    out = static_cast<float>(*m);
  } else if (value.is_number_float()) {
    out = json_fields::narrow_to_float32(value.template get<double>());
  } else {
    return wrong_kind(value, expected::kFloat32);
  }
  return {};
}

// A list of strings or of records: the elements are read in order and the
// first failing one ends the read.
template <typename V, typename T>
Status read_into(V& value, std::vector<T>& out) {
  if (!value.is_array()) return wrong_kind(value, expected::kArray);
  auto& elements = value.template get_ref<ArrayOf<V>&>();
  // Drops what the record held before, such as any default entries that a positional settings read
  // starts from, so the result holds the document's elements alone.
  out.clear();
  out.reserve(elements.size());
  for (auto& element : elements) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!element.is_string()) return wrong_kind(element, expected::kString);
      out.push_back(take_string(element));
    } else {
      auto record = read_record<T>(element);
      if (!record) return std::move(record).take_error();
      out.push_back(std::move(record).value());
    }
  }
  return {};
}

template <typename V>
Status read_into(V& value, ShortcutMap& out) {
  if (!value.is_object()) return wrong_kind(value, expected::kObject);
  auto& members = value.template get_ref<ObjectOf<V>&>();
  out.clear();
  if constexpr (kTakesOver<V>) {
    // Extracting the nodes moves the keys as well as the values.
    while (!members.empty()) {
      auto node = members.extract(members.begin());
      if (!node.mapped().is_string()) return wrong_kind(node.mapped(), expected::kString);
      out.emplace_hint(out.end(), std::move(node.key()), take_string(node.mapped()));
    }
  } else {
    for (const auto& [key, member] : members) {
      if (!member.is_string()) return wrong_kind(member, expected::kString);
      out.emplace_hint(out.end(), key, take_string(member));
    }
  }
  return {};
}

// The nested record is built apart and assigned only on success, so out keeps its old content on
// failure. Fields the document leaves out come from FortniteSettings{}, not from what out held.
template <typename V>
Status read_into(V& value, FortniteSettings& out) {
  auto record = read_record<FortniteSettings>(value);
  if (!record) return std::move(record).take_error();
  out = std::move(record).value();
  return {};
}

// One function per field position, so that a key found at run time reaches the
// rule of its member's type.
template <JsonRecord Record, typename V>
using FieldReader = Status (*)(V&, Record&);

// Binding the position at compile time lets fields of different types share one function pointer
// type; the type of the selected member then picks the read_into overload.
template <JsonRecord Record, typename V, std::size_t I>
Status read_field(V& value, Record& record) {
  return read_into(value, record.*std::get<I>(Shape<Record>::kMembers));
}

// Entry i reads member i of kMembers. The bits of given, kKeys and kMembers use this same
// numbering, so a reordering has to touch the key and member tables together.
template <JsonRecord Record, typename V, std::size_t... I>
constexpr auto make_field_readers(std::index_sequence<I...>) {
  return std::array<FieldReader<Record, V>, sizeof...(I)>{&read_field<Record, V, I>...};
}

template <JsonRecord Record, typename V>
inline constexpr auto kFieldReaders =
    make_field_readers<Record, V>(std::make_index_sequence<kFieldCount<Record>>{});

template <JsonRecord Record, typename V>
Result<Record> read_keyed(V& value) {
  constexpr std::size_t kCount = kFieldCount<Record>;
  Record record{};
  std::bitset<kCount> given;
  // std::map visits its members in ascending byte order of their keys, which
  // decides which of several faulty members is reported.
  for (auto& [key, member] : value.template get_ref<ObjectOf<V>&>()) {
    const auto index = json_fields::field_from_key<Record>(key);
    if (!index) continue;
    if (auto status = kFieldReaders<Record, V>[*index](member, record); !status) {
      return std::move(status).take_error();
    }
    given.set(*index);
  }
  // Required fields occupy the first kRequired positions of the table, so one bound separates them
  // from the optional ones. This runs after the members were read: a faulty member is reported
  // before a missing one, and of several missing fields the first in table order is named.
  for (std::size_t i = 0; i < Shape<Record>::kRequired; ++i) {
    if (!given[i]) return make_error(missing_field_message(Shape<Record>::kKeys[i]));
  }
  if constexpr (std::is_same_v<Record, AppSettings>) {
    // One default record for the whole read, and only once every member was read.
    if (!given.all()) {
      AppSettings defaults = default_settings();
      json_fields::take_defaults(record, defaults, given, std::make_index_sequence<kCount>{});
    }
  }
  return record;
}

template <JsonRecord Record, typename V>
Result<Record> read_positional(V& value) {
  constexpr std::size_t kCount = kFieldCount<Record>;
  auto& elements = value.template get_ref<ArrayOf<V>&>();
  // The settings record starts from the defaults, so that a short array leaves
  // the remaining fields at their default values.
  Record record = [] {
    if constexpr (std::is_same_v<Record, AppSettings>) {
      return default_settings();
    } else {
      return Record{};
    }
  }();
  const std::size_t readable = std::min(elements.size(), kCount);
  for (std::size_t i = 0; i < readable; ++i) {
    if (auto status = kFieldReaders<Record, V>[i](elements[i], record); !status) {
      return std::move(status).take_error();
    }
  }
  // The length is judged after the elements, so a faulty element is reported in preference to a
  // wrong length. With 43 settings fields, an array of 44 has its first 43 read and is then
  // refused; the surplus element is not looked at.
  if (elements.size() < Shape<Record>::kRequired || elements.size() > kCount) {
    return make_error(invalid_length_message(elements.size(), Shape<Record>::kPositionalName));
  }
  return record;
}

template <JsonRecord Record, typename V>
Result<Record> read_record(V& value) {
  if (value.is_object()) return read_keyed<Record>(value);
  if (value.is_array()) return read_positional<Record>(value);
  return make_error(invalid_type_message(value, Shape<Record>::kName));
}

}  // namespace

// The parameter is a non-const lvalue here, so V becomes JsonValue and strings are moved out of
// it; the const reference of the _ref variant makes V const and forces copies. A failed read may
// leave the value partly emptied, which stays unseen because it belongs to this call.
Result<AppSettings> app_settings_from_json_value(JsonValue value) { return read_record<AppSettings>(value); }
Result<AppSettings> app_settings_from_json_ref(const JsonValue& value) {
  return read_record<AppSettings>(value);
}

Result<Workspace> workspace_from_json_value(JsonValue value) { return read_record<Workspace>(value); }
Result<Workspace> workspace_from_json_ref(const JsonValue& value) { return read_record<Workspace>(value); }

Result<WorkspaceApp> workspace_app_from_json_value(JsonValue value) {
  return read_record<WorkspaceApp>(value);
}
Result<WorkspaceApp> workspace_app_from_json_ref(const JsonValue& value) {
  return read_record<WorkspaceApp>(value);
}

Result<FortniteSettings> fortnite_settings_from_json_value(JsonValue value) {
  return read_record<FortniteSettings>(value);
}
Result<FortniteSettings> fortnite_settings_from_json_ref(const JsonValue& value) {
  return read_record<FortniteSettings>(value);
}

Result<std::vector<WorkspaceApp>> workspace_app_list_from_json_ref(const JsonValue& value) {
  std::vector<WorkspaceApp> apps;
  if (auto status = read_into(value, apps); !status) return std::move(status).take_error();
  return apps;
}

std::optional<std::size_t> app_settings_field_from_key(std::string_view key) {
  return json_fields::field_from_key<AppSettings>(key);
}

}  // namespace zorvane::settings
