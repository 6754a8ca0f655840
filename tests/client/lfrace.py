#!/usr/bin/python3
"""Writes a Vorn LFRACE.DBF with python3-dbf, a DBF writer nobody here wrote.

Usage: lfrace.py FILE ROW...
Each ROW is "YYYY-MM-DD|F_FINQRN|S_CODE|BASEAREA|S_AREA|Q_TRANS|Q_KILOS|AINSEASON"
(AINSEASON T or F). The table carries a field of its own the import never reads.
"""
import datetime
import sys

import dbf

FIELDS = ("QYEAR D; LFRNO C(6); F_FINQRN C(7); S_CODE C(3); BASEAREA C(4); S_AREA C(4); "
          "Q_TRANS C(1); Q_KILOS N(12,2); AINSEASON L")


def main(path, rows):
    table = dbf.Table(path, FIELDS, codepage="cp1252", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for row in rows:
        year, fin, code, base, area, trans, kilos, season = row.split("|")
        table.append((datetime.date.fromisoformat(year), "LFR001", fin, code, base, area, trans,
                      float(kilos), season == "T"))
    table.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
