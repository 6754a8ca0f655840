#pragma once
// GUIMYFILES: the computer's and the user's names, as the problem reports
// write them. Both answer a text in every case.

#include <string>

// The computer's name, read from the registry (which answers the host
// name); "Unknown" when it cannot be read. No runtime error escapes it.
std::string NetName();
// The login name of the user running the program; "Not Defined" when empty.
std::string UserName();
