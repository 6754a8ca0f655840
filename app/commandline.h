#pragma once
// The program's command line, read before Qt or any window starts: asking
// for help or the version prints and ends without touching a file.

#include <string>
#include <vector>

namespace app {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string dataFolder;  // --data FOLDER; "" when not given
  std::string error;       // kError: what is wrong, for a message
};

// Reads the arguments after the program's name: --help (-h), --version,
// --data FOLDER (or --data=FOLDER). Anything else is an error; the first of
// --help and --version wins over whatever follows it.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();
// What --version prints: "varnholt " and the version, one line.
std::string VersionText();

}  // namespace app
