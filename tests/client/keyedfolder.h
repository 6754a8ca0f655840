#pragma once
// A data folder whose settings hold a test scrambler key, and the key text a
// receiver reads back from a data file's key record with that key.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/datafile.h"
#include "library/util/scrambler.h"
#include "tests/client/datafolder.h"
#include "tests/library/testfolder.h"

namespace client::testing {

inline constexpr char kTestKey[] =
    "Test-key:0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+";

class KeyedDataFolder : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    std::filesystem::create_directories(path("settings/varnholt"));
    const std::string keyFile = path("settings/varnholt/scrambler.key");
    std::ofstream(keyFile) << kTestKey << "\n";
    ::chmod(keyFile.c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", path("settings").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    DataFolder::TearDown();
  }
  // The key text a receiver reads back from the file's key record.
  std::string KeyTextOf(const std::string& file) {
    const std::string text = libtest::ReadAll(file);
    const auto keyAt = text.rfind("DKEY,ACECC,1,");
    std::string hex = text.substr(keyAt + 13);
    hex.resize(hex.size() - 2);
    return kpDec(Hex2Str(hex), kTestKey);
  }
};

}  // namespace client::testing
