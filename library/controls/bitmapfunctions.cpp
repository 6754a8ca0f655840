/*
 * Makes grey copies of bitmaps, draws lines of text into new ones and measures images. The grey
 * copy is made on the raw bytes of a device-independent bitmap: the bit count decides whether the
 * pixels or the colour table are rewritten, and both ways share one luminance formula. Text is
 * laid out in pixels and turned into page units only where the presentation space is called. No
 * state is kept between calls.
 */
#include "library/controls/bitmapfunctions.h"

#include <algorithm>
#include <filesystem>

#include "library/controls/resourcebitmap.h"
#include "runtime/core/text.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/graphics/textmetrics.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/fonts.h"
#include "runtime/os/files.h"

namespace {

// Page units (0.1 mm) of one pixel of a 96 dpi bitmap.
constexpr double kUnitsPerPixel = 254.0 / 96;

// The saving format of a type word: by its first letters, BMP when none match.
int FileFormat(const std::string& word) {
  // Only the start of the word counts: "PNG8" gives 16384, while "jpeg" does not begin with "jpg"
  // and gives 512.
  const std::string lower = rt::Lower(word);
  if (lower.rfind("gif", 0) == 0) return 4096;
  if (lower.rfind("jpg", 0) == 0) return 8192;
  if (lower.rfind("png", 0) == 0) return 16384;
  return 512;
}

std::string WithoutHotKeyMarks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
  return text;
}

// The luminance of a colour from its blue, green and red bytes, plus the 0.9
// both grey rules round with.
double Luminance(const std::string& bytes, size_t bgr) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  return 0.212671 * byte(bgr + 2) + 0.71516 * byte(bgr + 1) + 0.072169 * byte(bgr) + 0.9;
}

// A true-colour pixel's grey: 460 less its luminance, as a character code
// (so past 255 it wraps), held within 195 to 255.
char LightGrey(double luminance) {
  // White has luminance 255 and gives 460 - 255 = 205; black has 0, and 460 wraps to 204. From 10
  // to 204 the wrapped code falls below 195 and is raised to it, so the middle tones become one
  // grey.
  const int code = (460 - static_cast<int>(luminance)) % 256;
  return static_cast<char>(std::max(code, 195));
}

// Builds the number from its highest byte down, the lowest being stored first. Without the
// unsigned cast a byte of 128 or more would spread its sign over the value. The caller must ensure
// that at + width is within `bytes`.
uint32_t ReadLe(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void GreyTrueColourPixels(std::string& dib, size_t offset, int width, int height, int bytesPerPixel) {
  // Rows are padded to multiples of 4 bytes: 5 pixels of 3 bytes take 15, so the next row starts
  // at 16.
  const size_t row = (static_cast<size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = offset + y * row + static_cast<size_t>(x) * bytesPerPixel;
      // A buffer shorter than its sizes call for ends the work before a read past its end.
      if (at + 3 > dib.size()) return;
      // With 4 bytes a pixel the fourth byte keeps its value.
      dib.replace(at, 3, 3, LightGrey(Luminance(dib, at)));
    }
}

// The colour table between the info header and the pixels, each entry a plain grey.
void GreyColourTable(std::string& dib, size_t offset) {
  // The header begins with its own length, which is where the table starts.
  const size_t header = ReadLe(dib, 0, 4);
  for (size_t at = header; at + 4 <= offset; at += 4) {
    const char grey = static_cast<char>(static_cast<int>(Luminance(dib, at)));
    dib.replace(at, 4, {grey, grey, grey, '\0'});
  }
}

}  // namespace

rt::GuiBitmapPtr kpGrayBmp(const rt::GuiBitmap& oBmp) {
  std::string dib = oBmp.buffer();
  const size_t offset = static_cast<size_t>(oBmp.bufferOffset());
  // The bit count stands at byte 14 of the info header. A buffer too short to hold it counts as 0
  // bits, which neither branch takes, so its bytes pass on unchanged.
  const int bits = dib.size() >= 16 ? static_cast<int>(ReadLe(dib, 14, 2)) : 0;
  if (bits >= 24)
    GreyTrueColourPixels(dib, offset, oBmp.xSize(), oBmp.ySize(), bits / 8);
  else if (bits >= 1)
    GreyColourTable(dib, offset);
  auto grey = std::make_shared<rt::GuiBitmap>();
  grey->create();
  grey->setBuffer(dib, 512);
  grey->transparentClr = rt::Value(grey->getDefaultBGColor());
  return grey;
}

rt::Value kpTextBmp(const rt::ArrayPtr& aText, double nWdPx, double nHtPx,
                    const rt::Value& cCompname, const rt::Value& nColor, const rt::Value& nSpc,
                    const rt::Value& aFile) {
  const std::string fontName = cCompname.textOr("9.Arial");
  const long long colour = static_cast<long long>(nColor.numOr(rt::gui::color::kBlack));
  const long long ground =
      colour == rt::gui::color::kWhite ? rt::gui::color::kBlack : rt::gui::color::kWhite;
  const double gap = nSpc.numOr(0);

  auto bitmap = std::make_shared<rt::GuiBitmap>();
  bitmap->transparentClr = ground;
  if (!bitmap->make(static_cast<int>(nWdPx), static_cast<int>(nHtPx))) return {};
  rt::GuiPresSpace space;
  space.create(bitmap->drawingSurface(), nWdPx * kUnitsPerPixel, nHtPx * kUnitsPerPixel);
  auto font = std::make_shared<rt::GuiFont>();
  font->create(fontName);
  space.setFont(font);
  space.setColor(ground, ground);
  space.box(0, 0, nWdPx * kUnitsPerPixel, nHtPx * kUnitsPerPixel, 1);
  space.setColor(colour, ground);

  const std::size_t lines = aText ? aText->size() : 0;
  const rt::gfx::FontAttributes attributes = rt::gui::FontAttributesFromName(fontName);
  double lineHt = 0, baseline = 0;
  for (std::size_t i = 1; i <= lines; ++i) {
    const std::string text = WithoutHotKeyMarks(aText->at(i).textOr(""));
    const rt::gfx::TextExtent extent = rt::gfx::MeasureText(attributes, text);
    if (i == 1) {
      lineHt = extent.ascent / kUnitsPerPixel;
      // Heights run upwards, so the first line has the highest baseline. With 40 px, two lines of
      // 10 and a gap of 2, the block is 22 high: its lowest baseline is at 9, the first line's at
      // 21.
      baseline = (nHtPx - (lineHt * lines + gap * (lines - 1))) / 2 + (lines - 1) * (lineHt + gap);
    }
    const double left = (nWdPx - extent.width / kUnitsPerPixel) / 2 + 1;
    space.stringAt(left * kUnitsPerPixel, (baseline - 2) * kUnitsPerPixel, text);
    baseline -= lineHt + gap;
  }
  space.destroy();

  if (aFile.isArray() && aFile.array()->size() == 2) {
    const std::string file = aFile.array()->at(1).textOr("");
    bitmap->saveFile(file, FileFormat(aFile.array()->at(2).textOr("")));
    return {};
  }
  return rt::Value(bitmap);
}

bool kpImgSize(const rt::Value& xImage, int& nXpx, int& nYpx, const rt::Value& cDllname) {
  kpcBitmap bitmap;
  bool loaded = false;
  if (xImage.isNumber()) {
    loaded = bitmap.load(cDllname, xImage.intOr(0));
  } else if (xImage.isText()) {
    std::error_code error;
    // The error code overload makes an unreadable path count as no file instead of throwing.
    loaded = std::filesystem::is_regular_file(rt::os::ResolvePath(xImage.text()), error) &&
             bitmap.loadFile(xImage.text());
  }
  if (loaded) {
    nXpx = bitmap.xSize();
    nYpx = bitmap.ySize();
  }
  return loaded;
}
