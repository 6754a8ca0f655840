#pragma once
// The program's settings: small "key = value" files in the settings folder.
//
// Settings folder: $XDG_CONFIG_HOME/varnholt, or ~/.config/varnholt when
// XDG_CONFIG_HOME is unset or empty. It stands for the Windows system folder
// too.
//
// Settings file: one "key = value" a line; blanks around key and value are
// dropped; "#" at the start of a line or after a blank starts a comment;
// lines without "=" are ignored. The last line of a key wins.

#include <map>
#include <string>
#include <string_view>

namespace rt::os {

// The settings folder as a native path, without a final "/". It is not made here.
std::string SettingsFolder();

// The native path of the settings file `name` in the settings folder.
std::string SettingsFile(std::string_view name);

// Every key of the settings file at native `path`; empty when it cannot be read.
std::map<std::string, std::string> ReadSettingsFile(const std::string& path);

// The value of `key` in the settings file `name` of the settings folder; ""
// when the file or the key is missing.
std::string Setting(std::string_view name, std::string_view key);

// Sets `key` to `value` in the settings file `name` of the settings folder:
// the key's last line is replaced (its comment with it), or the line is
// added at the end; every other line stays as it was. The folder is made
// when missing (closed to others) and the file is replaced whole. "" on
// success, else what went wrong; a value that the file cannot hold as it
// stands (a line break, blanks at either end, "#" after a blank) is refused.
std::string StoreSetting(std::string_view name, std::string_view key, std::string_view value);

}  // namespace rt::os
