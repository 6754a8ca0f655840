/*
 * One name check serves both ways of starting a procedure and shows its own message, so they just
 * return when it fails.
 */
#include "client/launcher.h"

#include "library/util/prompts.h"
#include "library/window/menumanager.h"
#include "runtime/core/procedures.h"
#include "runtime/core/thread.h"

namespace client {
namespace {

constexpr size_t kLaunchArguments = 25;

bool Available(const std::string& name) {
  if (rt::IsProcedure(name)) return true;
  util::Notify({"\"" + name + "\" is not available in this version of the program."});
  return false;
}

}  // namespace

void kpLaunchpad(const std::string& cFuncName, rt::ValueList args) {
  if (kpcMenuMgrPtr manager = kpGetMMO()) manager->clearHelp();
  if (!Available(cFuncName)) return;
  // Pads a shorter list with empty values and cuts a longer one to 25.
  args.resize(kLaunchArguments);
  rt::LaunchProcedure(cFuncName, std::move(args));
}

rt::Value RunByName(const std::string& cFuncName, rt::ValueList args) {
  // Must come before the lookup below, whose result is dereferenced without a test.
  if (!Available(cFuncName)) return {};
  return (*rt::FindProcedure(cFuncName))(args);
}

}  // namespace client
