/*
 * Binds the shared array-file engine to concrete formats and offers them as whole-file calls and
 * as calls on an open handle. Optional arguments are checked before the engine runs, so one of the
 * wrong type raises its error with the file untouched. The format constants are shared between
 * calls and not modified; a format's writers and readers use the same constant, so both sides
 * agree on widths and texts.
 */
#include <cstdint>
#include <limits>
#include <optional>

#include "library/util/argument.h"
#include "library/util/arrayfile.h"
#include "library/util/arrayfiles.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"

namespace {

std::optional<std::string> yyyymmdd(rt::Date date) { return rt::DToS(date); }

const util::ArrayFileFormat& format(const rt::Value& lLong, std::string_view operation) {
  // Reads counts as unsigned, so the bytes FF FF mean 65535, yet stores no more than 32767.
  static const util::ArrayFileFormat kShort{2, false, std::numeric_limits<int16_t>::max(),
                                            rt::NumText, yyyymmdd, rt::SToD};
  static const util::ArrayFileFormat kLong{4, true, std::numeric_limits<int32_t>::max(),
                                           rt::NumText, yyyymmdd, rt::SToD};
  return util::LogicalArg(lLong, false, operation) ? kLong : kShort;
}

}  // namespace

bool kpWriteArray(const rt::ArrayPtr& aArray, std::string_view cFilename, const rt::Value& lLong,
                  std::string* error) {
  RT_PROC("kpWriteArray");
  return util::WriteArrayFile(cFilename, *aArray, format(lLong, "kpWriteArray"), false, error);
}

rt::ArrayPtr kpReadArray(std::string_view cFilename, const rt::Value& lLong, std::string* error) {
  RT_PROC("kpReadArray");
  return util::ReadArrayFile(cFilename, format(lLong, "kpReadArray"), error);
}

bool WriteEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong) {
  RT_PROC("WriteEl");
  // The reason for a failure is dropped here; the caller gets just the result.
  return util::WriteArrayBlock(nHandle, *aArray, format(lLong, "WriteEl"), nullptr);
}

void ReadEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong) {
  RT_PROC("ReadEl");
  util::ReadArrayBlock(nHandle, format(lLong, "ReadEl"), *aArray);
}

namespace {

// A two-digit year outside the date window would come back as another date.
std::optional<std::string> dateText(rt::Date date) {
  std::string text = rt::DToC(date);
  // If the window places year 08 in 2008, a date in 1908 is written with 08, reads back as 2008
  // and is refused.
  if (rt::CToD(text) != date) return std::nullopt;
  return text;
}

std::string fixedWidth(const rt::Number& number) { return rt::Str(number); }

// Unlike the short variant, counts are signed: FF FF is -1, which as a count gives an empty array
// and as a length a skipped element.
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
  return util::WriteArrayBlock(handle, *a_, kFormat, nullptr);
}

void ElementIn(int handle, const rt::ArrayPtr& a_) {
  RT_PROC("ElementIn");
  util::ReadArrayBlock(handle, kFormat, *a_);
}
