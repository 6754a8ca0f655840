/*
 * Turns a FIN into a file name only once it is trimmed and found to be seven ASCII digits: "
 * 8412345 " with "A" gives "A8412345", while "841234" gives nothing.
 */
#include "client/clienttable.h"

#include <algorithm>

#include "runtime/core/text.h"

namespace client {

bool IsValidFin(std::string_view fin) {
  std::string trimmed = rt::AllTrim(fin);
  return trimmed.size() == 7 && std::ranges::all_of(trimmed, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> FinFileName(std::string_view letter, std::string_view fin) {
  if (!IsValidFin(fin)) return std::nullopt;
  return std::string(letter) + rt::AllTrim(fin);
}

std::optional<std::string> ClientTableName(std::string_view fin) { return FinFileName("A", fin); }

}  // namespace client
