#pragma once
// Golden files: expected outputs kept under tests/data/golden/. A test
// compares what it made with the file of that name; run the test with
// VARNHOLT_UPDATE_GOLDEN=1 to write the file instead (then review the diff).

#include <string>

namespace rt::testing {

// The path of the golden file `name` (e.g. "os/console.txt").
std::string GoldenPath(const std::string& name);

// Empty when `actual` equals the golden file's bytes, else a message telling
// where they first differ (or that the file is missing). Writes the file and
// returns empty when VARNHOLT_UPDATE_GOLDEN=1.
std::string CompareWithGolden(const std::string& actual, const std::string& name);

}  // namespace rt::testing

// EXPECT_GOLDEN(actual, "os/console.txt")
#define EXPECT_GOLDEN(actual, name) EXPECT_EQ(::rt::testing::CompareWithGolden((actual), (name)), "")
