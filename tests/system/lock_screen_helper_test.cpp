/*
 * Checks the PowerShell text behind the lock-screen change without running any of it. The texts
 * nest: sample_inputs feeds elevated_command, whose result lock_screen_bootstrap passes on in
 * encoded form, and the elevated command in turn runs a copy of the helper script. Exact
 * fragments, their positions and a regular expression pin down what each text does and in which
 * order, while expect_balanced catches broken quoting and nesting.
 */
#include "system/lock_screen_helper.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "platform/unicode_units.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {
namespace {

// Quotes, braces, brackets and parentheses outside string literals balance,
// and every here-string that opens also closes.
void expect_balanced(const std::string& text) {
  int braces = 0, parens = 0, brackets = 0;
  // Zero outside a literal, otherwise the quote character that opened it; only that same character
  // can close it, so brackets and the other quote kind inside are skipped.
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) {
        // In 'O''Neil' the pair is stepped over and the literal goes on. Doubled double quotes
        // need no such case: closing and reopening at once leaves the same state.
        if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          ++i;  // a doubled quote inside the literal
          continue;
        }
        quote = 0;
      }
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '{') ++braces;
    if (c == '}') --braces;
    if (c == '(') ++parens;
    if (c == ')') --parens;
    if (c == '[') ++brackets;
    if (c == ']') --brackets;
    // A negative count means a closer came before its opener, as in ")(", which the final zero
    // checks alone would miss.
    ASSERT_GE(braces, 0);
    ASSERT_GE(parens, 0);
    ASSERT_GE(brackets, 0);
  }
  EXPECT_EQ(quote, 0);
  EXPECT_EQ(braces, 0);
  EXPECT_EQ(parens, 0);
  EXPECT_EQ(brackets, 0);
  const auto count = [&](const char* s) {
    std::size_t n = 0;
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("@'") + count("@\""), count("'@") + count("\"@"));
}

TEST(HelperScript, IsAsciiWithCrLfLineEnds) {
  const std::string& script = lock_screen_helper_script();
  ASSERT_TRUE(script.ends_with("\r\n"));
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Without the cast, a signed char of 0x80 or above would be negative and pass the comparison.
    ASSERT_LT(static_cast<unsigned char>(script[i]), 0x80);
    if (script[i] == '\n') {
      ASSERT_EQ(script[i - 1], '\r') << i;
    }
  }
  expect_balanced(script);
}

TEST(HelperScript, StopsWithEachOfItsMessagesInOrder) {
  const std::string& script = lock_screen_helper_script();
  const char* messages[] = {
      "The staged Zorvane lock-screen image is unavailable.",
      "Administrator approval is required to update the enforced Zorvane lock-screen policy.",
      "Windows could not grant LockApp read access to the selected image.",
      "The staged and installed lock-screen images do not match.",
      "Windows did not retain the updated Zorvane lock-screen path.",
  };
  std::size_t at = 0;
  for (const char* message : messages) {
    const std::size_t found = script.find("throw '" + std::string(message) + "'");
    ASSERT_NE(found, std::string::npos) << message;
    // Each search starts at the beginning of the script, so comparing with the position of the
    // message before proves the order.
    EXPECT_GT(found, at);
    at = found;
  }
  EXPECT_TRUE(script.ends_with("exit 0\r\n"));
  EXPECT_NE(script.find("$ErrorActionPreference = 'Stop'"), std::string::npos);
}

TEST(HelperScript, WritesExactlyTheRegistryValuesAndGrants) {
  const std::string& script = lock_screen_helper_script();
  const std::regex write(R"(Set-ZorvaneValue '([^']+)' '([^']+)' '([^']+)' (\S+)\r\n)");
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> writes;
  for (std::sregex_iterator it(script.begin(), script.end(), write), end; it != end; ++it)
    writes.emplace_back((*it)[1], (*it)[2], (*it)[3], (*it)[4]);
  const std::string policy = "HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\Personalization";
  const std::string csp = "HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PersonalizationCSP";
  const std::string cloud = "HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent";
  const std::string cdm = "HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
  // The whole list is compared, so a missing, extra or reordered write fails as well as a wrong
  // value.
  EXPECT_EQ(writes, (decltype(writes){
                        {policy, "LockScreenImage", "String", "$target"},
                        {policy, "NoLockScreen", "DWord", "0"},
                        {csp, "LockScreenImagePath", "String", "$target"},
                        {csp, "LockScreenImageUrl", "String", "$target"},
                        {csp, "LockScreenImageStatus", "DWord", "1"},
                        {cloud, "DisableWindowsSpotlightFeatures", "DWord", "1"},
                        {cloud, "DisableWindowsSpotlightOnLockScreen", "DWord", "1"},
                        {cdm, "RotatingLockScreenEnabled", "DWord", "0"},
                        {cdm, "RotatingLockScreenOverlayEnabled", "DWord", "0"},
                    }));
  // icacls takes a leading asterisk as the mark of a SID, which works whatever language the
  // account names are in. The optional space inside the group is captured too, so the expected
  // text ends with one.
  const std::regex grants(R"(& \$icacls \$target /inheritance:e /grant ((?:'\*S-[0-9-]+:[A-Z]+' ?)+))");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(script, found, grants));
  EXPECT_EQ(found[1].str(),
            "'*S-1-1-0:RX' '*S-1-5-18:F' '*S-1-5-32-544:F' '*S-1-15-2-1:RX' '*S-1-15-2-2:RX' ");
  // The Windows folder comes from the folder query, not from an environment variable.
  EXPECT_EQ(script.find("$env:"), std::string::npos);
}

ElevatedCommandInputs sample_inputs() {
  // The apostrophe in the user name puts the path quoting to work. The two digests use different
  // letters, so each check can be found by its value.
  ElevatedCommandInputs in;
  in.staged_helper =
      u"C:\\Users\\O'Neil\\AppData\\Local\\Halvorn\\Zorvane\\data\\lock-screen-images\\apply-lock-screen.ps1";
  in.staged_image =
      u"C:\\Users\\O'Neil\\AppData\\Local\\Halvorn\\Zorvane\\data\\lock-screen-images\\zorvane-lock-screen-1."
      u"jpg";
  in.admin_folder = u"C:\\Windows\\Web\\Screen\\ZORVANE\\Staging";
  in.system_folder = u"C:\\Windows\\System32";
  in.powershell = u"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
  in.helper_sha256 = std::string(64, 'A');
  in.image_sha256 = std::string(64, 'B');
  return in;
}

TEST(ElevatedCommand, CopiesThenChecksThenRunsOnlyTheCopies) {
  const std::string text = platform::utf8_from_units(elevated_command(sample_inputs()));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  expect_balanced(text);
  const std::size_t copy_helper = text.find("Copy-Item -LiteralPath 'C:\\Users\\O''Neil\\");
  const std::size_t check_helper = text.find("-ne '" + std::string(64, 'A') + "'");
  const std::size_t check_image = text.find("-ne '" + std::string(64, 'B') + "'");
  const std::size_t run = text.find("-File $helperCopy -Source $sourceCopy");
  // npos is the largest size_t and would pass as the right-hand side of EXPECT_LT, so each
  // fragment must be found before the order is compared.
  ASSERT_NE(copy_helper, std::string::npos);
  ASSERT_NE(check_helper, std::string::npos);
  ASSERT_NE(check_image, std::string::npos);
  ASSERT_NE(run, std::string::npos);
  EXPECT_LT(copy_helper, check_helper);
  EXPECT_LT(check_helper, check_image);
  EXPECT_LT(check_image, run);
  // After the checks, nothing names the user-writable staging folder again.
  EXPECT_EQ(text.find("O''Neil", check_helper), std::string::npos);
  EXPECT_NE(text.find("$helperCopy = 'C:\\Windows\\Web\\Screen\\ZORVANE\\Staging\\apply-lock-screen.ps1'"),
            std::string::npos);
  EXPECT_NE(
      text.find("$sourceCopy = 'C:\\Windows\\Web\\Screen\\ZORVANE\\Staging\\zorvane-lock-screen-1.jpg'"),
      std::string::npos);
  // /inheritance:r drops the inherited entries, and (OI)(CI) hands the full control of Local
  // System and administrators down to files and folders made inside.
  EXPECT_NE(text.find("/inheritance:r /grant:r '*S-1-5-18:(OI)(CI)F' '*S-1-5-32-544:(OI)(CI)F'"),
            std::string::npos);
}

TEST(Bootstrap, EightLfLinesThatPassTheElevatedCommandOn) {
  const std::u16string elevated = elevated_command(sample_inputs());
  const std::string text = platform::utf8_from_units(lock_screen_bootstrap(elevated));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  ASSERT_TRUE(text.starts_with("\n"));
  ASSERT_TRUE(text.ends_with("}\n"));
  // The line feed at the very start counts as one of the eight.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  expect_balanced(text);
  EXPECT_NE(text.find("-EncodedCommand " + encode_powershell_command(elevated) + "'"), std::string::npos);
  EXPECT_NE(text.find("Start-Process -FilePath $env:ZORVANE_POWERSHELL -ArgumentList $arguments -Verb RunAs "
                      "-WindowStyle Hidden -Wait -PassThru -ErrorAction Stop"),
            std::string::npos);
  EXPECT_NE(text.find("exit $process.ExitCode"), std::string::npos);
  // 1223 is the Windows code for an operation the user cancelled, here a declined approval prompt.
  EXPECT_NE(text.find("exit 1223"), std::string::npos);
}

TEST(PowerShellText, LiteralsDoubleEveryQuoteAndEncodingIsUtf16LeBase64) {
  // PowerShell also accepts the curly quote U+2019 as a single quote, so it would end the literal
  // if it were not doubled.
  EXPECT_EQ(powershell_literal(u"a'b\u2019c"), u"'a''b\u2019\u2019c'");
  // The bytes 64 00 69 00 72 00, low byte first, give ZABpAHIA.
  EXPECT_EQ(encode_powershell_command(u"dir"), "ZABpAHIA");
  EXPECT_EQ(encode_powershell_command(u"\u00e9"), "6QA=");
  EXPECT_EQ(sha256_hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

}  // namespace
}  // namespace zorvane::system
