#pragma once
// The questions and messages of the print engine and the preview, through
// the library's popups; tests put in their own. Safe from any thread.

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace print {

struct Prompts {
  // A message box with "OK" and the error icon over `owner` (NIL: none):
  // the first line, the second under it; waits for the user.
  std::function<void(const std::vector<std::string>& lines, const rt::Value& owner)> message;
  // The same box with the information icon: news, not a fault.
  std::function<void(const std::vector<std::string>& lines, const rt::Value& owner)> inform;
  // A note over `owner` that closes itself after a second.
  std::function<void(const std::vector<std::string>& lines, const rt::Value& owner)> note;
  // A question over `owner` with Yes preselected; true for Yes.
  std::function<bool(const std::vector<std::string>& lines, const rt::Value& owner)> confirm;
  // "Go To Page:" over `owner`: a page from 1 to nLen, or 0 when cancelled.
  std::function<int(int nLen, const rt::Value& owner)> askPage;
};

// The prompts in force.
Prompts CurrentPrompts();
// Puts `prompts` in force and returns the ones before.
Prompts SetPrompts(Prompts prompts);

}  // namespace print
