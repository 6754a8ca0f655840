/*
 * Turns the argument list into one CommandLine value in a single left-to-right pass. The first
 * argument that settles the outcome returns at once, so "--help --bad" gives help while "--bad
 * --help" gives an error. Only a pass that reaches the end yields kRun. The text functions return
 * strings and print nothing themselves.
 */
#include "app/commandline.h"

#include "runtime/os/programinfo.h"

namespace app {
namespace {

CommandLine Error(std::string what) {
  CommandLine command;
  command.action = CommandLine::Action::kError;
  command.error = std::move(what);
  return command;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return CommandLine{CommandLine::Action::kHelp, "", ""};
    if (arg == "--version") return CommandLine{CommandLine::Action::kVersion, "", ""};
    std::string folder;
    if (arg == "--data") {
      if (i + 1 == args.size()) return Error("--data needs a folder");
      // Takes the next argument whatever it looks like, so "--data --help" names a folder called
      // "--help". The increment keeps the loop from reading the value again as an argument.
      folder = args[++i];
    } else if (arg.starts_with("--data=")) {
      folder = arg.substr(7);
    } else if (arg.starts_with("-")) {
      return Error("unknown option '" + arg + "'");
    } else {
      return Error("unexpected argument '" + arg + "'");
    }
    if (folder.empty()) return Error("--data needs a folder");
    // Empty stands for "not given" here, which holds because the line above refuses empty folders.
    if (!command.dataFolder.empty()) return Error("--data given twice");
    command.dataFolder = folder;
  }
  return command;
}

std::string UsageText() {
  return "Usage: varnholt [--data FOLDER]\n"
         "The agent's client for the Trelvik trading service: clients' ACE, catch and\n"
         "carry figures, the files sent to the service, and the report.\n"
         "\n"
         "  --data FOLDER  keep the tables in FOLDER for this run\n"
         "  -h, --help     print this help and end\n"
         "      --version  print the version and end\n"
         "\n"
         "Without --data the tables are kept in the folder that data_folder names in\n"
         "~/.config/varnholt/varnholt.conf, else in the current folder. Started in the\n"
         "home folder, the program asks once for a data folder and keeps the answer\n"
         "there.\n";
}

std::string VersionText() { return "varnholt " + rt::os::RuntimeVersion() + "\n"; }

}  // namespace app
