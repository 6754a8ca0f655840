#pragma once
// Another DBF reader as a peer: Debian's python3-dbfread reads a table the
// program wrote.

#include <cstdio>
#include <string>

namespace client::testing {

// Runs dbfread over `file` and returns one line per record: the `fields`
// (a Python list's items, e.g. "\"STOCK\", \"ACE\"") joined by "|".
inline std::string ReadWithDbfread(const std::string& file, const std::string& fields) {
  const std::string script = "from dbfread import DBF\n"
                             "for r in DBF(\"" + file + "\", encoding=\"cp1252\"):\n"
                             "  print(\"|\".join(str(r[f]).rstrip() for f in [" + fields + "]))\n";
  std::string out;
  if (FILE* p = popen(("/usr/bin/python3 -W ignore -c '" + script + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

}  // namespace client::testing
