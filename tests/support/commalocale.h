#pragma once
// The numeric locale of a user who writes a decimal comma, set for the whole
// process as Qt sets the user's locale at start (setlocale, LC_NUMERIC), and
// put back when the scope ends. Locales come from the system (Debian package
// locales-all); a test skips, naming what is missing, when none is installed.

#include <clocale>
#include <string>

namespace rt::testing {

class CommaDecimals {
 public:
  CommaDecimals() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    previous_ = current ? current : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "it_IT.UTF-8"}) {
      if (!std::setlocale(LC_NUMERIC, name)) continue;
      if (*std::localeconv()->decimal_point == ',') {
        name_ = name;
        return;
      }
      std::setlocale(LC_NUMERIC, previous_.c_str());
    }
  }
  ~CommaDecimals() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  CommaDecimals(const CommaDecimals&) = delete;
  CommaDecimals& operator=(const CommaDecimals&) = delete;

  // The locale in force, or "" when no locale with a decimal comma could be set.
  const std::string& name() const { return name_; }
  explicit operator bool() const { return !name_.empty(); }

  static constexpr const char* kMissing =
      "no locale with a decimal comma is installed (Debian package locales-all)";

 private:
  std::string previous_;
  std::string name_;
};

}  // namespace rt::testing

