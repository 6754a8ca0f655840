#pragma once
// Notes of the utilities for the user log. The user log belongs to the data
// layer above; it installs its writer (kpLog) when the program registers its
// procedures. Until then, and in programs without it, notes go nowhere.
// Safe from any thread.

#include <functional>
#include <string>

namespace util {

// Hands `note` to the user log's writer, when one is installed.
void UserNote(const std::string& note);
// Installs the writer and returns the one before (empty: none).
std::function<void(const std::string&)> SetUserNoteWriter(std::function<void(const std::string&)> writer);

}  // namespace util
