#pragma once
// The data folder entered before the program starts (datafolder.h), with the
// question and the messages a user sees on the way. Needs the QApplication.

#include <string>

namespace app {

enum class Entered { kYes, kCancelled, kFailed };

// Enters the data folder for `option` (--data, "" when not given), asking for
// one when ChooseDataFolder says so; the answer is stored as data_folder in
// varnholt.conf. kCancelled: the user cancelled the question, nothing was
// made; kFailed: the folder cannot be entered, the user has been told why.
Entered EnterDataFolder(const std::string& option);

}  // namespace app
