#pragma once
// Text and array helpers: lengths, splitting, captions, proper case, array comparison.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Unless noted, every function is pure
// and may be called from any thread.

#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

// The greatest length among the text elements of aArray, or with lNum true among
// the default texts of its number elements; 0 when no element counts. Nested
// arrays are not searched.
int kpAmax(const rt::ArrayPtr& aArray, const rt::Value& lNum = {});
// cText split at every occurrence of cDelimiter (one or more bytes); empty pieces
// are kept, so k occurrences give k + 1 elements. An empty delimiter never occurs.
rt::ArrayPtr kpParse(std::string_view cText, std::string_view cDelimiter);
// Every "&" doubled, so that a caption shows it and marks no accelerator.
std::string kpAmp(std::string_view cTxt);
// The first letter of every word in upper case, the other letters in lower case.
// cCompare is the set of (upper-case) letters; every other byte ends a word. NIL
// selects A-Z and the bytes 0x8E 0x8F 0x90 0x92 0x99 0x9A 0xA5.
std::string kpProper(std::string_view cStr, const rt::Value& cCompare = {});
// cTxt without its carriage returns and line feeds.
std::string kpNoCRLF(std::string_view cTxt);
// True when A1 and A2 have the same length and equal elements in order: of one
// type, nested arrays compared by kpCompArray, other values by the runtime's
// "==" (rt::ExactEqual: texts byte for byte whatever SET EXACT says, numbers by
// value whatever their decimals).
bool kpCompArray(const rt::ArrayPtr& A1, const rt::ArrayPtr& A2);
