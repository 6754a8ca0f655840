#pragma once
// Other DBF programs as peers: Debian's python3-dbfread reads a table the
// program wrote, python3-dbf writes one the program reads.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Writes `file` anew with python3-dbf: a dBase III table of `fields` in its
// notation ("STOCK C(10); ACE N(10,0)") holding `rows`, each the items of a
// Python tuple ("\"SNA1\", 1500"), in that order. True when it was written.
inline bool WriteWithDbf(const std::string& file, const std::string& fields, const std::vector<std::string>& rows) {
  std::string script = "import dbf\n"
                       "t = dbf.Table(\"" + file + "\", \"" + fields + "\", codepage=\"cp1252\", dbf_type=\"db3\")\n"
                       "t.open(dbf.READ_WRITE)\n";
  for (const std::string& row : rows) script += "t.append((" + row + ",))\n";
  script += "t.close()\n";
  return std::system(("/usr/bin/python3 -W ignore -c '" + script + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace client::testing
