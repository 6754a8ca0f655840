#pragma once
// Array files in two formats: the short and long variants (kpWriteArray,
// kpReadArray) and the fixed-width one (gsavearray, GLoadArray).
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Unless noted, every function is pure
// and may be called from any thread.

#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
// The file holds the array block described in library/util/arrayfile.h with
// counts and lengths of 2 bytes (short variant, read unsigned, at most 32767
// stored) or, with lLong true, 4 bytes (signed). Numbers are stored as their
// default text, dates as YYYYMMDD (eight blanks for the empty date). Nothing in
// the file tells the variant: the reader must be given the writer's.

// Writes aArray, nested arrays included, replacing the file atomically. False
// when the file cannot be written or the array holds what the variant cannot
// store (an object, a text or array longer than the limit, nesting deeper than
// 100 levels); the file is then left as it was. *error receives the reason.
bool kpWriteArray(const rt::ArrayPtr& aArray, std::string_view cFilename,
                  const rt::Value& lLong = {}, std::string* error = nullptr);
// The array stored in the file: empty when it cannot be opened; as many
// elements as are whole when it is damaged. Code blocks come back as NIL.
// *error receives "" or why reading stopped.
rt::ArrayPtr kpReadArray(std::string_view cFilename, const rt::Value& lLong = {},
                         std::string* error = nullptr);
// The workers of the two above on an open file handle (rt::FCreate, rt::FOpen),
// one array level each, nested arrays included. WriteEl writes aArray's block
// at the handle's position: false, writing nothing, when the array holds what
// the variant cannot store, false also when the write comes up short. ReadEl
// appends the elements of the block at the handle's position to aArray and
// leaves the handle just after it (at the end of a file that is cut short).
bool WriteEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong = {});
void ReadEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong = {});

// ---- Fixed-width array files ----// The file holds the array block described in library/util/arrayfile.h with
// signed 2-byte counts and lengths (at most 32767). Numbers are stored in the
// fixed-width default form (rt::Str, leading blanks included), dates as DToC
// under the date format in force ("01/10/08"), read back with CToD. Files of
// kpWriteArray are not of this format.

// Writes a_, nested arrays included, replacing the file atomically; with
// lreadonly true the file is made read-only. False when the file cannot be
// written (a read-only file is not replaced) or a_ holds what the format cannot
// store: an object, a text or array over 32767, nesting deeper than 100 levels,
// or a date that would not read back as itself (its year outside the date
// window); the file is then left as it was. *error receives the reason.
bool gsavearray(const rt::ArrayPtr& a_, std::string_view fileName, const rt::Value& lreadonly = {},
                std::string* error = nullptr);
// The array stored in the file: empty when it cannot be opened or holds no
// complete count; as many elements as are whole when it is damaged. Code
// blocks come back as NIL. *error receives "" or why reading stopped.
rt::ArrayPtr GLoadArray(std::string_view fileName, std::string* error = nullptr);
// The workers of the two above on an open file handle (rt::FCreate, rt::FOpen),
// one array level each, nested arrays included. ElementOut writes a_'s block at
// the handle's position: false, writing nothing, when a_ holds what the format
// cannot store, false also when the write comes up short. ElementIn appends the
// elements of the block at the handle's position to a_ and leaves the handle
// just after it (at the end of a file that is cut short).
bool ElementOut(int handle, const rt::ArrayPtr& a_);
void ElementIn(int handle, const rt::ArrayPtr& a_);
