#pragma once
// Boxes, separators and underlines for the character output of the runtime
// (the console, or the printer while SET DEVICE is "PRINTER"), drawn with
// the line-drawing characters of code page 437 or, in plain mode, with
// ASCII look-alikes; and the password prompt of the text-mode library.
// One process-wide flag chooses the characters; it starts unset (an empty
// text), and the first box function that finds it unset makes it plain.

#include <string>

#include "runtime/core/value.h"

// A logical pIBM sets plain mode to its opposite (true: line drawing); a
// text is stored as it is (the next box function then takes plain mode);
// anything else changes nothing. Returns the flag before, in its own sense
// (true meaning plain).
rt::Value MySetGraphics(const rt::Value& pIBM = {});

// Draws a box from row t, column l to row b, column r: double when
// psingle_double is "DOUBLE" in any case, else single; its inside cleared
// when pClear begins with "CLEAR" in any case (plain boxes always clear
// it); in line-drawing mode pBox, when it is a text, gives the box string.
void MyBox(int t, int l, int b, int r, const rt::Value& psingle_double = {}, const rt::Value& pClear = {},
           const rt::Value& pBox = {});

// A separator's characters: in line-drawing mode pChars as given; in plain
// mode "=" (for character 205) or "-" as the line, "|" (for 179 or 186) or
// "+" as the crossing, as line + crossing + line.
std::string MySeps(const std::string& pChars);

// 77 line characters: "-" in plain mode, character 196 otherwise.
std::string underline();

// Asks "Enter Password:" for 12 characters in the masked prompt without
// buttons; the typed text, or " " after Esc.
std::string GetPassword();

namespace popups {

// The box string (corners and sides clockwise from the top left, then the
// fill, if any) MyBox draws with.
std::string BoxString(bool plain, bool doubleLine, bool clear, const rt::Value& pBox);

}  // namespace popups
