#pragma once
// Other DBF programs as peers: Debian's python3-dbfread reads a table the
// program wrote, python3-dbf writes one the program reads. dbfread reads on
// to the end of the file; HeaderRecordCount is what readers that trust the
// header count see.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The number of records the header of the table `file` counts; -1 when it
// cannot be read.
inline long HeaderRecordCount(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[8] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return -1;
  return long(uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24);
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
