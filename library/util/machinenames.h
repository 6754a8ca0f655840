#pragma once
// GUIMYFILES: the computer's and the user's names, as the problem reports
// write them. Both answer a text in every case.

#include <string>

// The computer's name (the host name); "Unknown" when it cannot be read.
std::string NetName();
// The login name of the user running the program; "Not Defined" when empty.
std::string UserName();
