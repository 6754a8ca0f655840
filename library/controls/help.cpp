/*
 * Keeps one help object for the whole program and makes help labels that point to it.
 */
#include "library/controls/help.h"

#include <mutex>

namespace {

std::mutex gHelpMutex;
std::shared_ptr<rt::GuiHelp> gHelp;

}  // namespace

std::shared_ptr<rt::GuiHelp> kpHelpObj(const rt::Value& cHelpFile, const rt::Value& oOwner,
                                       const rt::Value& cTitle) {
  // The lock covers the test and the creation together, so two threads that both name a file
  // cannot each make an object.
  std::lock_guard lock(gHelpMutex);
  if (!gHelp && cHelpFile.isText()) {
    gHelp = std::make_shared<rt::GuiHelp>(oOwner, cHelpFile.text(), cTitle.textOr(""));
    gHelp->create();
  }
  return gHelp;
}

std::shared_ptr<rt::GuiHelpLabel> kpHelpLabel(const rt::Value& cnRefId, const rt::Value& oHelp) {
  rt::Value help = oHelp;
  if (help.isNil())
    if (auto program = kpHelpObj()) help = rt::Value(program);
  auto label = std::make_shared<rt::GuiHelpLabel>(cnRefId);
  label->create();
  if (!help.isNil()) label->helpObject = help;
  return label;
}
