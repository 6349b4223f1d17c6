#pragma once

// Minisign key pairs and signatures made at test time with the minisign tool,
// which stands as the oracle for the program's own verifier. Nothing secret is
// kept beyond the test's folder.

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/temp_dir.hpp"

namespace zorvane::lib::testing {

inline std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// One key pair in its own folder; sign() answers the signature file's text.
class MinisignKey {
 public:
  explicit MinisignKey(const std::string& name) : name_(name) {
    const auto pk = dir_.path() / "key.pub";
    const auto sk = dir_.path() / "key.sec";
    const std::string command =
        "minisign -G -W -q -p '" + pk.string() + "' -s '" + sk.string() + "' >/dev/null";
    ok_ = std::system(command.c_str()) == 0;
    public_file_ = read_file_text(pk);
  }
  bool ok() const { return ok_ && !public_file_.empty(); }
  const std::string& public_file() const { return public_file_; }
  std::string public_base64() const { return base64(public_file_); }

  std::string sign(const std::string& message, bool legacy = false,
                   const std::string& trusted = "timestamp:1 file:package") const {
    const auto file = dir_.path() / "message";
    write_file_text(file, message);
    std::filesystem::remove(dir_.path() / "message.minisig");
    const std::string command = "minisign -S -q" + std::string(legacy ? " -l" : "") + " -s '" +
                                (dir_.path() / "key.sec").string() + "' -m '" + file.string() + "' -t '" +
                                trusted + "' </dev/null >/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return read_file_text(dir_.path() / "message.minisig");
  }

 private:
  std::string name_;
  TempDir dir_;
  bool ok_ = false;
  std::string public_file_;
};

}  // namespace zorvane::lib::testing
