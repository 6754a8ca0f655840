#pragma once
// Colours and the re-configuration of a text that is already shown.

#include "runtime/core/value.h"

// The colour number of {red, green, blue}: each held within 0 to 255 (the held
// value is written back into the array), then r + g*256 + b*65536 + 16777216.
// NIL when aArray is no array of at least three numbers.
rt::Value kpRGB(const rt::Value& aArray);

// Shows cCaption in the text static oSay; a non-empty aColor {foreground,
// background} and a non-empty compound font name cCompName change its look
// first. Raises an argument error when oSay is no text static.
void kpReSay(const rt::Value& oSay, const rt::Value& cCaption, const rt::Value& aColor = {},
             const rt::Value& cCompName = {});
