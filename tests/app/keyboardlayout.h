#pragma once
// A keyboard whose layout holds a character, as the keyboard of a user who
// types it every day does. Without one, xdotool binds a spare key to the
// character only for the moment of its key and then takes it back; a busy
// program that reads the keymap after that reads the key as no character.

#include <string>

namespace userroad {

// Binds a key of `display` that holds nothing to `lower` and, shifted,
// `upper` (keysym names, such as "amacron"). Whether it was bound.
bool AddToTheLayout(const std::string& display, const char* lower, const char* upper);

}  // namespace userroad
