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
// Matching: the field list ends in its mark (0x0D), followed by zeros only
// up to the header length; the record length is the fields' widths plus
// the flag byte; the file holds every record the header counts, each
// beginning with a flag (a blank, or * when deleted), and after them only
// whole records so flagged (a writer still appending) and the end mark
// 0x1A, or nothing; the last record does not end in that mark (a byte of
// the records missing).
std::optional<std::string> HeaderMismatch();

}  // namespace rt
