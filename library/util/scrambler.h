#pragma once
// The character scrambler of the data files (kpEnc, kpDec).
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Unless noted, every function is pure
// and may be called from any thread.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

// cSrc with every byte raised by the code of the paired key byte, modulo 256;
// the key repeats from its first byte for as long as the source runs. An empty
// key returns cSrc. cKey NIL selects the default key, a setting (see
// library/util/scramblerkey.h); when its file is refused, an open error (gen 21,
// retry allowed) is raised through the error block.
std::string kpEnc(std::string_view cSrc, const rt::Value& cKey = {});
// The reverse of kpEnc with the same key: kpDec(kpEnc(x, k), k) == x for every x and k.
std::string kpDec(std::string_view cSrc, const rt::Value& cKey = {});
