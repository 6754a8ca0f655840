#pragma once
// Prompts that record what the library tells and asks, and answer from a script.

#include <string>
#include <vector>

#include "library/util/prompts.h"

namespace libtest {

class FakePrompts {
 public:
  FakePrompts() {
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          told.push_back(lines);
          return 1;
        },
        .getName = [](const std::string&) { return std::string(); },
        .yesNo = [this](const std::string& question) {
          asked.push_back(question);
          return yes;
        },
        .message = [this](const std::vector<std::string>& lines, double) { told.push_back(lines); },
        .notifyWithLook = [this](const std::vector<std::string>& lines, const std::vector<std::string>&,
                                 const util::BoxLook& look) {
          told.push_back(lines);
          looks.push_back(look);
          return 1;
        },
        .messageWithLook = [this](const std::vector<std::string>& lines, double, const util::BoxLook& look) {
          told.push_back(lines);
          looks.push_back(look);
        },
        .yesNoWithLook = [this](const std::vector<std::string>& lines, const util::BoxLook& look) {
          std::string question;
          for (const std::string& line : lines) question += (question.empty() ? "" : "\r") + line;
          asked.push_back(question);
          looks.push_back(look);
          return yes;
        },
    });
  }
  ~FakePrompts() { util::SetPrompts(previous_); }
  FakePrompts(const FakePrompts&) = delete;
  FakePrompts& operator=(const FakePrompts&) = delete;

  std::vector<std::vector<std::string>> told;  // every message, in order
  std::vector<std::string> asked;              // every yes/no question
  std::vector<util::BoxLook> looks;            // how each box was to look, told and asked alike
  bool yes = true;                             // the answer to them

 private:
  util::Prompts previous_;
};

}  // namespace libtest
