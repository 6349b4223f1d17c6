/*
 * Checks Minisign verification first with keys and signatures made by the minisign tool, then with
 * altered or mismatched copies of them. The helpers treat a signature or key file as numbered
 * lines; edit_bytes() decodes one line, changes its bytes, encodes it again and puts it back, so
 * the rest of the file stays intact. The verifier receives both files as Base64 of their whole
 * text. The last test covers the strict Base64 decoder by itself.
 */
#include "lib/updates/minisign.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "lib/updates/minisign_keys.hpp"

namespace zorvane::lib {
namespace {

using testing::base64;
using testing::MinisignKey;

// Lines count from 0 and the index must name an existing one: with too few newlines find() gives
// npos, npos + 1 wraps to 0, and the search starts over at the first line.
std::string line(const std::string& file, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

std::string with_line(const std::string& file, int index, const std::string& replacement) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  std::string out = file;
  out.replace(start, file.find('\n', start) - start, replacement);
  return out;
}

std::string decoded(const std::string& text) { return decode_base64_exact(text).value(); }

// Re-encodes line `index` after changing its decoded bytes.
std::string edit_bytes(const std::string& file, int index, const std::function<void(std::string&)>& edit) {
  std::string bytes = decoded(line(file, index));
  edit(bytes);
  return with_line(file, index, base64(bytes));
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key_.ok()) << "minisign could not make a key";
    ASSERT_TRUE(other_.ok());
  }
  MinisignKey key_{"trusted"};
  MinisignKey other_{"other"};
  // The explicit length 19 (4 + 15 bytes) keeps the zero byte and the text after it; without it
  // the string would end after three bytes.
  const std::string package_ = std::string("MZ\x90\0installer bytes", 19);
};

TEST_F(Minisign, SignaturesFromTheToolVerify) {
  for (bool legacy : {false, true}) {
    const std::string signature = key_.sign(package_, legacy);
    ASSERT_FALSE(signature.empty());
    // The label is the start of the decoded line: "Ed" of the legacy form encodes to RW, "ED" of
    // the prehashed form to RU.
    EXPECT_EQ(line(signature, 1).substr(0, 2), legacy ? "RW" : "RU") << "algorithm label";
    auto verified = verify_minisign_base64(package_, base64(signature), key_.public_base64());
    EXPECT_TRUE(verified.ok()) << (legacy ? "legacy: " : "prehashed: ") << verified.error();
  }
}

TEST_F(Minisign, EveryTamperedPartFails) {
  const std::string good = key_.sign(package_);
  ASSERT_FALSE(good.empty());
  const std::string other_signature = other_.sign(package_);
  std::string flipped_package = package_;
  flipped_package[5] ^= 1;
  std::string key_id_of_ours = decoded(line(key_.public_file(), 1)).substr(2, 8);
  struct Case {
    const char* name;
    std::string message;
    std::string signature_file;
    std::string key_file;
  };
  const std::string pk = key_.public_file();
  // The relabelled signature carries our key id, so comparing ids cannot refuse it and the
  // signature itself has to fail. Byte 20 lies past the label (2 bytes) and key id (8), inside the
  // signature; 17 is the length of "trusted comment: "; the 64 bytes of the global signature
  // encode with two padding characters, which the padding row cuts off.
  const Case cases[] = {
      {"flipped package byte", flipped_package, good, pk},
      {"unknown algorithm", package_, edit_bytes(good, 1, [](std::string& b) { b[1] = 'X'; }), pk},
      {"flipped signature byte", package_, edit_bytes(good, 1, [](std::string& b) { b[20] ^= 1; }), pk},
      {"flipped trusted comment", package_, with_line(good, 2, line(good, 2) + "x"), pk},
      {"flipped global signature", package_, edit_bytes(good, 3, [](std::string& b) { b[0] ^= 1; }), pk},
      {"another key", package_, other_signature, pk},
      {"relabelled key id", package_,
       edit_bytes(other_signature, 1, [&](std::string& b) { b.replace(2, 8, key_id_of_ours); }), pk},
      {"wrong untrusted prefix", package_, with_line(good, 0, "untrusted comments: x"), pk},
      {"wrong trusted prefix", package_, with_line(good, 2, "trusted comment " + line(good, 2).substr(17)),
       pk},
      {"padding dropped", package_, with_line(good, 3, line(good, 3).substr(0, line(good, 3).size() - 2)),
       pk},
      {"white space in Base64", package_, with_line(good, 1, " " + line(good, 1)), pk},
      {"three lines", package_, good.substr(0, good.rfind('\n', good.size() - 2) + 1), pk},
      {"over-long trusted comment", package_,
       with_line(good, 2, "trusted comment: " + std::string(kMinisignTrustedCommentMaxBytes + 1, 'a')), pk},
      {"key with a wrong prefix", package_, good, with_line(pk, 0, "comment: x")},
      {"key relabelled", package_, good, edit_bytes(pk, 1, [](std::string& b) { b[2] ^= 1; })},
  };
  for (const Case& c : cases) {
    auto verified = verify_minisign_base64(c.message, base64(c.signature_file), base64(c.key_file));
    EXPECT_FALSE(verified.ok()) << c.name;
  }
}

// "TWE=" is the one accepted spelling of "Ma": its two leftover bits are zero. "TWF=" would give
// the same two bytes but with a leftover bit set, and "TW==" leaves set bits after "M", so both
// are refused.
TEST(MinisignBase64, OnlyTheCanonicalTextDecodes) {
  EXPECT_EQ(decode_base64_exact("TWFu").value(), "Man");
  EXPECT_EQ(decode_base64_exact("TWE=").value(), "Ma");
  for (const char* text : {"", "TWE", "TWF=", "TW==", "TWE=\n", "TW-u", "TWE=TWE=", "T WE"}) {
    EXPECT_FALSE(decode_base64_exact(text).ok()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace zorvane::lib
