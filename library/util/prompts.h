#pragma once
// The questions the utilities ask the user. Until the library's popups exist
// they are the runtime's message box and file dialog; tests put in their own.
// Safe from any thread.

#include <functional>
#include <string>
#include <vector>

namespace util {

struct Prompts {
  // Shows `lines` with up to three `options`; the chosen option's number
  // (from 1), 0 when the box is closed.
  std::function<int(const std::vector<std::string>& lines, const std::vector<std::string>& options)> notify;
  // Asks for a file name under `prompt`; "" when the user gives none.
  std::function<std::string(const std::string& prompt)> getName;
  // Asks `question`; true for yes.
  std::function<bool(const std::string& question)> yesNo;
};

// The prompts in force.
Prompts CurrentPrompts();
// Puts `prompts` in force and returns the ones before.
Prompts SetPrompts(Prompts prompts);

// Notify of the popups: `lines` and the options; the chosen option's number.
int Notify(const std::vector<std::string>& lines, const std::vector<std::string>& options = {"OK"});

}  // namespace util
