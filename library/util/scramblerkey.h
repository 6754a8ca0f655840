#pragma once
// The scrambler's default key is a setting: the text of the file
// scrambler.key in the settings folder (rt::os::SettingsFolder), or a
// built-in default when that file does not exist. The file must
// be readable by its owner only, since the key protects the data file's key
// record. The key is never logged or shown; error texts name the file only.

#include <filesystem>
#include <string>

namespace util {

// Where the key file is looked for.
std::filesystem::path ScramblerKeyPath();

struct ScramblerKey {
  std::string key;    // the key's bytes; empty when error is set
  std::string error;  // why the key file was refused, or empty
};

// Reads the key setting. A missing file gives the built-in default. A file that
// group or others may read or write, that cannot be read, or whose key (one
// line, its line end dropped) is empty or holds other than printable ASCII is
// refused with an error.
ScramblerKey LoadScramblerKey();

}  // namespace util
