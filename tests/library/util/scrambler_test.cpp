/*
 * Checks a byte-wise scrambler: kpEnc adds the key's bytes to those of the text, modulo 256,
 * starting the key again when it runs out, and kpDec subtracts them. The first tests pass the key
 * themselves. The others leave it out, so that it comes from the file scrambler.key in the
 * configuration folder, or from a built-in default where there is no file. Their fixture points
 * XDG_CONFIG_HOME to a folder of its own, which keeps the user's real settings out of the tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/util/scrambler.h"
#include "library/util/scramblerkey.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"

namespace {

namespace fs = std::filesystem;

std::string allBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

TEST(Scrambler, PairsEachByteWithTheRepeatingKey) {
  struct Case {
    std::string source, key, expected;
  };
  // An empty key leaves the text as it is. In the last row 0xFF + 0x01 wraps to 0x00 and 0xFF +
  // 0x02 to 0x01; that result starts with a zero byte, so its length must be given, or the string
  // would end up empty.
  const Case cases[] = {
      {"", "abc", ""},
      {"hello", "", "hello"},
      {"ABC", "\x01", "BCD"},
      {"\x01\x02\x03\x01\x02\x03\x01\x02\x03", "\x10\x20\x30",
       "\x11\x22\x33\x11\x22\x33\x11\x22\x33"},
      {"\xE9", "~", "\x67"},  // 0xE9 + 0x7E wraps past 255
      {"\xFF\xFF", "\x01\x02", std::string("\x00\x01", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kpEnc(c.source, c.key), c.expected) << c.source;
    EXPECT_EQ(kpDec(c.expected, c.key), c.source) << c.source;
  }
}

TEST(Scrambler, DecodeReversesEncodeForEveryByteValue) {
  // The keys have 1, 3, 256 and 16 bytes. The source has 512, which 3 does not divide, so the text
  // may also end in the middle of a key.
  const std::string keys[] = {"k", "\xFF\x80\x01", allBytes(), "gEDrri67Z~h*R-zo"};
  std::string source = allBytes() + allBytes();
  for (const std::string& key : keys) {
    std::string scrambled = kpEnc(source, key);
    EXPECT_EQ(scrambled.size(), source.size());
    EXPECT_EQ(kpDec(scrambled, key), source);
  }
}

class ScramblerKeySetting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name keep tests that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("util_key_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Only the folder is made here; a test that writes no key file gets the default key.
    fs::create_directories(folder_ / "varnholt");
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The mode is set after writing, because a newly made file gets its mode from the umask and one
  // written again keeps its old mode.
  void writeKeyFile(const std::string& text, mode_t mode) {
    fs::path path = folder_ / "varnholt" / "scrambler.key";
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
  }

  fs::path folder_;
};

TEST_F(ScramblerKeySetting, DefaultKeyIsEightyPrintableCharactersRepeated) {
  std::string zeros(200, '\0');
  std::string key = kpEnc(zeros);  // adding to zero bytes yields the key itself
  EXPECT_EQ(kpEnc("some text"), kpEnc("some text", rt::Value()));
  // 200 bytes hold the 80-byte key twice and then its first 40 bytes once more.
  EXPECT_EQ(key.substr(0, 80), key.substr(80, 80));
  EXPECT_EQ(key.substr(0, 40), key.substr(160, 40));
  for (char c : key.substr(0, 80)) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
  EXPECT_EQ(kpDec(key), zeros);
}

TEST_F(ScramblerKeySetting, OwnerOnlyFileReplacesTheDefault) {
  // The line end is not part of the key: 'A' (0x41) plus '!' (0x21) is 'b', plus '#' (0x23) is
  // 'd', and the third byte is 'b' again.
  writeKeyFile("!#\n", 0600);
  EXPECT_EQ(kpEnc("AAAA"), "bdbd");
  EXPECT_EQ(kpDec("bdbd"), "AAAA");
}

TEST_F(ScramblerKeySetting, RefusedKeyFilesRaiseAnErrorWithoutTheKey) {
  struct Case {
    std::string text;
    mode_t mode;
  };
  // The first two rows fail by their mode alone, the others by their text alone: nothing left
  // without the line end, a line break inside, a control character.
  const Case cases[] = {
      {"secretkey", 0644},  // others may read it
      {"secretkey", 0620},  // the group may change it
      {"\n", 0600},         // empty
      {"two\nlines", 0600},
      {"tab\tkey", 0600},
  };
  for (const Case& c : cases) {
    writeKeyFile(c.text, c.mode);
    try {
      kpEnc("x");
      ADD_FAILURE() << "accepted mode " << std::oct << c.mode;
    } catch (const rt::UnhandledError& e) {
      EXPECT_EQ(e.error->genCode, rt::gen::kOpen);
      // The next test depends on this: an error block may mend the file and ask for another try.
      EXPECT_TRUE(e.error->canRetry);
      EXPECT_NE(e.error->description.find("scrambler.key"), std::string::npos);
      EXPECT_EQ(e.error->description.find("secretkey"), std::string::npos);
    }
  }
}

TEST_F(ScramblerKeySetting, RetryAfterTheFileIsFixedUsesIt) {
  writeKeyFile("!", 0644);
  // Returning true asks for a retry, which reads the file again, now with mode 0600, and gets the
  // key "!": 0x41 + 0x21 = 0x62, 'b'.
  rt::Value previous = rt::ErrorBlock(rt::NewBlock([this](rt::ValueList&) -> rt::Value {
    ::chmod((folder_ / "varnholt" / "scrambler.key").c_str(), 0600);
    return true;
  }));
  EXPECT_EQ(kpEnc("A"), "b");
  rt::ErrorBlock(previous);
}

}  // namespace
