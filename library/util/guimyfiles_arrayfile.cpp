// GUIMYFILES: binary array files.

#include <cstdint>
#include <limits>

#include "library/util/argument.h"
#include "library/util/arrayfile.h"
#include "library/util/guimyfiles.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"

namespace {

// A two-digit year outside the date window would come back as another date.
std::optional<std::string> dateText(rt::Date date) {
  // Turns the date into text and reads it back with the same CToD that kFormat uses for loading.
  // With a window of 1950 to 2049, for example, 1930 would be written as 30 and return as 2030;
  // the dates differ, so no text is given.
  std::string text = rt::DToC(date);
  if (rt::CToD(text) != date) return std::nullopt;
  return text;
}

std::string fixedWidth(const rt::Number& number) { return rt::Str(number); }

// The four functions below share this one format, so the readers apply the rules the writers used.
// The limit is 32767.
const util::ArrayFileFormat kFormat{2, true, std::numeric_limits<int16_t>::max(), fixedWidth,
                                    dateText, rt::CToD};

}  // namespace

bool gsavearray(const rt::ArrayPtr& a_, std::string_view fileName, const rt::Value& lreadonly,
                std::string* error) {
  RT_PROC("gsavearray");
  bool readOnly = util::LogicalArg(lreadonly, false, "gsavearray");
  return util::WriteArrayFile(fileName, *a_, kFormat, readOnly, error);
}

rt::ArrayPtr GLoadArray(std::string_view fileName, std::string* error) {
  RT_PROC("GLoadArray");
  return util::ReadArrayFile(fileName, kFormat, error);
}

bool ElementOut(int handle, const rt::ArrayPtr& a_) {
  RT_PROC("ElementOut");
  // The null error pointer means that only the returned bool tells of a failure.
  return util::WriteArrayBlock(handle, *a_, kFormat, nullptr);
}

void ElementIn(int handle, const rt::ArrayPtr& a_) {
  RT_PROC("ElementIn");
  // Elements go into the caller's own array, so a_ must not be null.
  util::ReadArrayBlock(handle, kFormat, *a_);
}
