#pragma once
// Whether a table file's bytes line up with its header, for a reader that
// must not take a record from the wrong bytes: the engine reads a file whose
// count runs past its end, or whose records are shifted, as far as it can
// (the smaller of the count and the length), which a writer killed half-way
// needs but which hides a damaged file.

#include <optional>
#include <string>

namespace rt {

// What in the file of the current work area's table does not match its
// header, as a message says it ("the header counts 1000 records, but the
// file holds only 2"); none when it matches or no table is open there.
// Only what would change what is read is refused. A valid table holds:
// - after its field list's end mark (0x0D), up to the header length: zeros
//   or blanks (writers pad with either);
// - records as long as the fields' widths plus the flag byte, each
//   beginning with its flag (a blank, or * when deleted): every record the
//   header counts, and after them only whole records so flagged (a writer
//   still appending); save records of zeros through and through, their flag
//   too, that end the records, counted or not (a crash's zeros where the
//   file grew before its bytes were written: damaged records, for the
//   reader to name; one between records that are not zeros is refused);
// - after its records: nothing, or the end mark 0x1A followed by nothing
//   but more end marks and zeros (a writer padding the file to a block), or
//   a single zero in the end mark's place, ending the file (a crash's zeros
//   run through the file's last byte: the records are read as with the end
//   mark, a record they zeroed left for the reader to judge), unless the
//   records may be shifted by a byte before them, the zero then being their
//   last byte: the byte a record would then begin with, holding the last
//   byte other than a zero, is a blank or * (the bytes do not tell).
// Without an end mark the last record before any records of zeros must not
// end in one (a byte of the records missing).
std::optional<std::string> HeaderMismatch();

}  // namespace rt
