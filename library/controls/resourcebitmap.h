#pragma once
// KPCBITMAP: a bitmap loaded from the program's resources by id and type.

#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/guibitmap.h"

class kpcBitmap : public rt::GuiBitmap {
 public:
  std::string className() const override { return "kpcBitmap"; }

  // Loads resource nResId of type cResType (any case; NIL "BMP"). "BMP":
  // the runtime's bitmap resource. A type within "JPG_GIF_PNG": the
  // resource's bytes, decoded. True only when an image was decoded; on false
  // the bitmap keeps what it held. cDll is not used: resources are the
  // program's own.
  bool load(const rt::Value& cDll, int nResId, const rt::Value& cResType = {});
};

// The bytes of resource `id` when its file is of image type `type` ("JPG",
// "GIF" or "PNG", by the file's extension); empty when there is none.
std::string ResourceBytes(int id, const std::string& type);
