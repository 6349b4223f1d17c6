/*
 * Pins the exact text that the JSON writers give for 32-bit floats and strings, and tests the scan
 * that finds bytes needing attention. Two helpers turn the appending writers into functions that
 * return a fresh string, which tables of cases compare with literal text. Float output is also
 * parsed back to check that shortening loses nothing.
 */
#include "json/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zorvane::json {
namespace {

std::string float_text(float value) {
  std::string out;
  append_float32(out, value);
  return out;
}

std::string string_text(std::string_view value) {
  std::string out;
  append_json_string(out, value);
  return out;
}

TEST(JsonText, Float32IsWrittenInShortestForm) {
  struct Case {
    float value;
    const char* text;
  };
  // Nonzero values from 0.000001 to just under 1e13 are written plainly, the others with an
  // exponent. 123456789 is stored as 123456792, and 12345679 are the fewest digits that still name
  // that float, hence 123456790.0.
  const std::vector<Case> cases = {
      {0.55f, "0.55"},
      {0.35f, "0.35"},
      {0.8f, "0.8"},
      {0.2f, "0.2"},
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {200.0f, "200.0"},
      {12.5f, "12.5"},
      {-40.25f, "-40.25"},
      {123456789.0f, "123456790.0"},
      {1e12f, "1000000000000.0"},
      {9.999999e12f, "9999999000000.0"},
      {1e13f, "1e+13"},
      {1.5e13f, "1.5e+13"},
      {0.000001f, "0.000001"},
      {0.0000015f, "0.0000015"},
      {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},
      {-1e-7f, "-1e-7"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {16777216.0f, "16777216.0"},
      {0.1f + 0.2f, "0.3"},
      {0.3f, "0.3"},
      {1.0f / 3.0f, "0.33333334"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

TEST(JsonText, Float32TextReadsBackAsTheSameValue) {
  // Walks floats across the whole range with an odd stride.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x000F4243u) {
    // The bit patterns start at the smallest subnormal and stay below 0x7F800000, which is
    // infinity, so each value is finite and positive. The stride of 1000003 gives about 2140
    // samples.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const std::string text = float_text(value);
    SCOPED_TRACE(text);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value);
    // A reader that parses to double and then narrows rounds twice, and must still land on the
    // same float.
    EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), value);
  }
}

TEST(JsonText, StringsEscapeOnlyQuoteBackslashAndControlBytes) {
  struct Case {
    std::string value;
    const char* text;
  };
  // The control-byte case gives its length because a plain literal would end at the leading zero
  // byte.
  const std::vector<Case> cases = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Apps\\a.exe", R"("C:\\Apps\\a.exe")"},
      {"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},
      {std::string("\x00\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"/usr/bin", R"("/usr/bin")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xff\xfe", "\"\xff\xfe\""},
      {"\x0b", R"("\u000b")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(string_text(c.value), c.text);
  }
}

// Long runs are tested several bytes at a time, so each special byte is placed
// at every position of a text longer than two such steps.
TEST(JsonText, SpecialBytesAreFoundAtEveryPosition) {
  const std::string plain = "C:/Program Files/Zorvane";
  for (const char special : {'"', '\\', '\x00', '\x1f', '\n', '\x80', '\xff'}) {
    // Where char is signed, 0x80 would compare as negative without the cast.
    const bool non_ascii = static_cast<unsigned char>(special) >= 0x80;
    for (std::size_t at = 0; at < plain.size(); ++at) {
      std::string text = plain;
      text[at] = special;
      const char* end = text.data() + text.size();
      SCOPED_TRACE(at);
      EXPECT_EQ(find_string_special(text.data(), end, true) - text.data(), static_cast<std::ptrdiff_t>(at));
      // With false, bytes from 0x80 up are passed over, so the scan returns the end, 24.
      EXPECT_EQ(find_string_special(text.data(), end, false) - text.data(),
                static_cast<std::ptrdiff_t>(non_ascii ? text.size() : at));
      if (!non_ascii) {
        std::string written;
        append_json_string(written, text);
        // A quote at any position gives 23 + 2 + 2 = 27 bytes: the other characters, the escape
        // and the enclosing quotes.
        EXPECT_EQ(written.size(), json_string_size(text));
        EXPECT_EQ(written.substr(1, at), plain.substr(0, at));
      }
    }
  }
}

}  // namespace
}  // namespace zorvane::json
