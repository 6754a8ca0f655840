/*
 * Checks the bytes a test made against an expected file in the data folder, or rewrites that file
 * in update mode. CompareWithGolden gets the location from GoldenPath, then either writes the file
 * and reports a match, or reads it whole and describes the first difference. Both environment
 * variables are read anew on each call.
 */
#include "tests/support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rt::testing {
namespace {

std::string dataFolder() {
  const char* folder = std::getenv("VARNHOLT_TEST_DATA");
  return folder ? folder : VARNHOLT_SOURCE_TEST_DATA;
}

bool updating() {
  const char* update = std::getenv("VARNHOLT_UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

// A short, visible form of the bytes around `at`.
std::string excerpt(const std::string& bytes, size_t at) {
  std::string shown;
  for (size_t i = at; i < bytes.size() && i < at + 40; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c < 0x20 || c > 0x7E) shown += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    else shown += static_cast<char>(c);
  }
  return "\"" + shown + "\"";
}

}  // namespace

std::string GoldenPath(const std::string& name) { return dataFolder() + "/golden/" + name; }

std::string CompareWithGolden(const std::string& actual, const std::string& name) {
  std::string path = GoldenPath(name);
  if (updating()) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden file " + path + " (VARNHOLT_UPDATE_GOLDEN=1 writes it)";
  std::string expected(std::istreambuf_iterator<char>(in), {});
  if (expected == actual) return {};
  // Ends as the length of the common start. When one side is the start of the other, that is the
  // shorter one's size: "abc" against "abcd" stops at 3, with "" expected and "d" made.
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return "differs from " + path + " at byte " + std::to_string(at) + ": expected " + excerpt(expected, at) +
         ", made " + excerpt(actual, at);
}

}  // namespace rt::testing
