#pragma once
// A Vorn LFRACE.DBF written by python3-dbf (lfrace.py), a writer nobody here wrote.
// REQUIRES: the test target defines VARNHOLT_LFRACE_SCRIPT (the script's path).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace client::testing {

// Writes `file`; each row is "YYYY-MM-DD|F_FINQRN|S_CODE|BASEAREA|S_AREA|Q_TRANS|Q_KILOS|AINSEASON".
inline void WriteLfrace(const std::string& file, const std::vector<std::string>& rows) {
  std::string command = "/usr/bin/python3 -W ignore " VARNHOLT_LFRACE_SCRIPT " '" + file + "'";
  for (const auto& row : rows) command += " '" + row + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace client::testing
