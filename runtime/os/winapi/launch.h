#pragma once
// Starting other programs: always directly with an argument list, never
// through a shell, so no byte of a file name or parameter is interpreted.

#include <string>
#include <vector>

namespace rt::os {

// The executable file `name` in the folders of PATH; "" when none. A name
// with a "/" is not searched.
std::string FindProgram(const std::string& name);

// Starts `program` with `args` (UTF-8) in `folder` ("" keeps the current one) and does
// not wait for it. Returns false when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder);

// Splits a Windows command-line parameter text into arguments: blanks
// separate, double quotes group, and backslashes escape a double quote.
std::vector<std::string> SplitParameters(const std::string& text);

}  // namespace rt::os
