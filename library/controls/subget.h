#pragma once
// subget: the edit engine of the library's entry fields, a runtime Get over
// the field's data link and picture. It draws nothing: the field shows the
// engine's buffer in its edit control.

#include <string>

#include "runtime/core/get.h"

class subget : public rt::Get {
 public:
  // The engine over bDataLink (a get/set block) with no variable name.
  subget(rt::Value bDataLink, std::string cPicture);
};
