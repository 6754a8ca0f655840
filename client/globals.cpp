/*
 * Reads program-wide settings afresh at each call: the data folder from a public memory variable,
 * the mail recipients from a settings file.
 */
#include "client/globals.h"

#include "runtime/core/memvar.h"
#include "runtime/os/settings.h"

namespace client {
namespace {

constexpr char kSettingsName[] = "varnholt.conf";

}  // namespace

std::string DataPath() {
  rt::Value path = rt::MemvarGet("cDatapath");
  return path.isText() ? path.text() : std::string();
}

std::string TradingRecipients() {
  auto settings = rt::os::ReadSettingsFile(TradingRecipientsFile());
  const std::string& mailbox = settings["trading_mailbox"];
  const std::string& copy = settings["copy_recipient"];
  // One address alone is never returned: with either one empty the whole text is empty.
  return mailbox.empty() || copy.empty() ? std::string() : mailbox + ";CC:" + copy;
}

std::string TradingRecipientsFile() { return rt::os::SettingsFile(kSettingsName); }

}  // namespace client
