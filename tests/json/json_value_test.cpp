#include "json/json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvane::json {
namespace {

using Kind = JsonValue::value_t;

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(JsonValueParse, NestingIsLimitedTo127Levels) {
  EXPECT_TRUE(parse_json_value(nested_arrays(127)).ok());
  EXPECT_FALSE(parse_json_value(nested_arrays(128)).ok());
  EXPECT_TRUE(parse_json_value(nested_objects(127)).ok());
  EXPECT_FALSE(parse_json_value(nested_objects(128)).ok());
  // Mixed nesting counts both kinds of bracket.
  EXPECT_FALSE(parse_json_value("[" + nested_objects(127) + "]").ok());
  // Depth is the depth of nesting, not the number of containers.
  std::string wide = "[";
  for (int i = 0; i < 500; ++i) wide += nested_arrays(100) + ",";
  wide += "1]";
  EXPECT_TRUE(parse_json_value(wide).ok());
}

TEST(JsonValueParse, NumbersFallIntoThreeKinds) {
  struct Case {
    const char* text;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"0", Kind::number_unsigned},
      {"4", Kind::number_unsigned},
      {"18446744073709551615", Kind::number_unsigned},
      {"18446744073709551616", Kind::number_float},
      {"-1", Kind::number_integer},
      {"-9223372036854775808", Kind::number_integer},
      {"-9223372036854775809", Kind::number_float},
      {"-0", Kind::number_float},
      {"4.0", Kind::number_float},
      {"1e2", Kind::number_float},
      {"-0.0", Kind::number_float},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_json_value(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->type(), c.kind);
  }
  auto negative_zero = parse_json_value("-0");
  EXPECT_TRUE(std::signbit(negative_zero->get<double>()));
  EXPECT_EQ(parse_json_value("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
}

TEST(JsonValueParse, ObjectKeepsLastRepeatedKeyAndOrdersKeysByBytes) {
  auto parsed = parse_json_value(R"({"b":1,"\u00e9":2,"a":[1],"B":3,"a":{"x":null},"ab":4})");
  ASSERT_TRUE(parsed.ok());
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed->items()) keys.push_back(key);
  // "é" is 0xC3 0xA9, after every ASCII byte; "B" sorts before "a".
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b", "\xC3\xA9"}));
  EXPECT_TRUE((*parsed)["a"].is_object());
  EXPECT_TRUE((*parsed)["a"]["x"].is_null());
}

TEST(JsonValueParse, NotesWhereAKeyWasRepeated) {
  struct Case {
    const char* text;
    std::vector<std::string> repeated;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", {}},
      {R"({"a":1,"a":2,"a":3})", {"/a", "/a"}},
      {R"({"a":{"x":1,"x":2},"b":[0,{"y":1},{"y":1,"y":2}]})", {"/a/x", "/b/2/y"}},
      // Each object has its own keys; a repeat in a sibling is none.
      {R"([{"k":1},{"k":2},[{"k":3,"k":4}]])", {"/2/0/k"}},
      {R"({"a/b":1,"a/b":2,"~":[{"":1,"":2}]})", {"/a~1b", "/~0/0/"}},
      {R"({"o":{"p":1},"o":{"p":2,"p":3}})", {"/o", "/o/p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> repeated{"stale"};
    auto parsed = parse_json_value(c.text, repeated);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(repeated, c.repeated);
    // The tree is the one the plain parse builds.
    EXPECT_EQ(parsed.value(), parse_json_value(c.text).value());
  }
}

TEST(JsonValueParse, RefusesAnythingButOneJsonText) {
  for (const char* text : {"", " ", "{", "{\"a\":1", "{} {}", "{}x", "[1,]", "{'a':1}", "// c\n{}", "nul",
                           "\"\xff\"", "[\"\\ud800\"]", "1e400", " \xEF\xBB\xBF{}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_json_value(text).ok());
  }
  // A leading UTF-8 byte-order mark is passed over, as RFC 8259 allows: editors
  // on Windows like to add one to a hand-edited settings file.
  for (const char* text : {"{} ", "{}\n\r\t ", " [1] ", "\"x\"", "null", "\xEF\xBB\xBF{}"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parse_json_value(text).ok());
  }
}

}  // namespace
}  // namespace zorvane::json
