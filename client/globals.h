#pragma once
// The program's globals that every client module reads: the folders and the
// version. main declares them as public memory variables at start.

#include <string>

namespace client {

// The version the title, the About box and the data files show.
inline constexpr const char* kVersion = "1.76";

// The data folder (cDatapath), ending in a separator; "" before main set it.
std::string DataPath();

// The trading service's recipients text for mail: its data-file mailbox, then
// ";CC:" and the copy recipient, from the keys trading_mailbox and
// copy_recipient of varnholt.conf in the settings folder. "" when either is missing.
std::string TradingRecipients();

// Where TradingRecipients reads the addresses, for messages (a native path).
std::string TradingRecipientsFile();

}  // namespace client
