#pragma once
// Edits the user has not saved yet, in whatever window and thread holds
// them. A window registers while it is adding or editing and unregisters
// when the edit is saved or cancelled; the program's end asks the user about
// each one the user has changed anything in, and lets the window's own
// thread save or cancel it.

#include <functional>
#include <string>
#include <vector>

namespace window {

struct OpenEdit {
  std::string title;                // names the window to the user
  std::function<void(bool)> finish;  // asks the window to save (true) or cancel; any thread
  std::function<bool()> changed;     // whether the user has changed anything yet (none: taken as so); any thread
};

// Registers an open edit; the id to unregister it with. Any thread.
int RegisterOpenEdit(OpenEdit edit);
void UnregisterOpenEdit(int id);

struct OpenEditEntry {
  int id = 0;
  OpenEdit edit;
};
// The open edits now, in registration order.
std::vector<OpenEditEntry> OpenEdits();

}  // namespace window
