#pragma once
// GUIMYFILES, the utility part: value to text, text splitting, small
// formatters and binary array files. Optional parameters follow the rules of
// library/util/kpwork1.h.

#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

// ---- Binary array files ----
// The file holds the array block described in library/util/arrayfile.h with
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
