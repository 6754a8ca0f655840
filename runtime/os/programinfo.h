#pragma once
// What the error log and the About box print about the program and the
// machine: the runtime's version, the operating system, the application type.

#include <string>

namespace rt {

// The application type of a windowed GUI program, the only type this is.
constexpr int kAppTypeGui = 3;
int AppType();

namespace os {

// The runtime's version ("1.76") and build number ("1").
std::string RuntimeVersion();
std::string RuntimeBuild();
// The version text; its last four characters are the version number.
std::string RuntimeVersionText();

// The operating system's name and version: the kernel's ("Linux 6.1.0-13-amd64"),
// then the distribution's in brackets when it names itself.
std::string OperatingSystemText();

}  // namespace os
}  // namespace rt
