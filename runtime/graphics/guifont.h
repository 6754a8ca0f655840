// A font as the program names it: by compound name ("12.Courier New",
// "10.Arial Bold", "8.5.Arial") or by attributes, read back as a compound
// name. Faces are resolved through the substitutes table when text is
// measured or drawn.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/graphics/fontattributes.h"

namespace rt {

namespace gfx {

// "<size>.<family>[ Bold][ Italic][ Underscore]": the size may carry one
// decimal part ("8.5.Arial"); the style words are matched case-sensitively
// as words anywhere after the size; blanks around the family are dropped.
// Returns nothing when there is no size or no family.
std::optional<FontAttributes> ParseCompoundName(std::string_view name);

// The compound name of `spec`, which ParseCompoundName() reads back.
std::string CompoundName(const FontAttributes& spec);

}  // namespace gfx

class GuiFont : public Object {
 public:
  GuiFont() = default;
  std::string className() const override { return "GuiFont"; }

  // Takes the attributes from `compoundName` when it is not empty; the font
  // is then usable. Returns false, and changes nothing, for a name that
  // does not parse.
  bool create(std::string_view compoundName = {});
  // Takes family, size and style from `compoundName`. Returns false, and
  // changes nothing, for a name that does not parse.
  bool configure(std::string_view compoundName);
  void destroy() { created_ = false; }
  bool isCreated() const { return created_; }

  std::string compoundName() const { return gfx::CompoundName(spec_); }
  std::string familyName() const;
  void setFamilyName(std::string_view family);
  double nominalPointSize() const { return spec_.pointSize; }
  void setNominalPointSize(double size);
  bool bold() const { return spec_.bold; }
  void setBold(bool bold);  // also sets the weight class: 700 bold, 400 not
  bool italic() const { return spec_.italic; }
  void setItalic(bool italic) { spec_.italic = italic; }
  bool underscore() const { return spec_.underscore; }
  void setUnderscore(bool underscore) { spec_.underscore = underscore; }
  int codePage() const { return codePage_; }
  void setCodePage(int codePage) { codePage_ = codePage; }
  int weightClass() const { return spec_.weight; }
  void setWeightClass(int weight);  // 700 or more makes the font bold

  // Scalable, device-independent: every font listed here.
  bool vector() const { return true; }
  bool generic() const { return true; }

  const gfx::FontAttributes& spec() const { return spec_; }

  // The fonts that can be drawn, one per family, at this font's nominal
  // size: the program's own family names that have a face here, then the
  // installed families.
  std::vector<std::shared_ptr<GuiFont>> list() const;

 private:
  gfx::FontAttributes spec_;
  int codePage_ = 1252;
  bool created_ = false;
};

}  // namespace rt
