/*
 * Builds a combo box and fills it from an array. The size is settled first, in the units of the
 * placement's mode, then the control is made, given its look and properties, created, and finally
 * loaded with its items.
 */
#include "library/controls/comboboxfactory.h"

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"

int ComboTypeCode(const rt::Value& cType) {
  const std::string word = rt::Upper(cType.textOr("ddn"));
  // Only the start of the word counts, so "ddlist" also selects the drop-down list.
  if (word.rfind("SMP", 0) == 0) return rt::GuiComboBox::kSimple;
  if (word.rfind("DDL", 0) == 0) return rt::GuiComboBox::kDropDownList;
  return rt::GuiComboBox::kDropDown;
}

rt::GuiComboBoxPtr kpComboBox(double nRow, double nCol, const rt::Value& aArray, int nBuf,
                              const rt::Value& oParent, const rt::Value& nRowHt,
                              const rt::Value& nColWd, const rt::Value& lTabStop,
                              const rt::Value& lAutoTab, const rt::Value& cCompName,
                              const rt::Value& lVisible, const rt::Value& cType,
                              const rt::Value& aColor, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const std::size_t items = aArray.isArray() ? aArray.array()->size() : 0;
  // Ten items give 10 * 0.73 + 2 = 9.3 rows.
  double height = rt::Empty(nRowHt) ? items * 0.73 + 2 : nRowHt.numOr(1);
  // Only the default is scaled, because it is computed in rows; a height passed by the caller is
  // used as it is.
  if (rt::Empty(nRowHt) && place.pixelMode()) height *= kRowPixels;
  double width = rt::Empty(nColWd) ? kpCalcWd(nBuf) : nColWd.numOr(1);
  if (rt::Empty(nColWd) && place.pixelMode()) width *= kColumnPixels;
  auto combo = MakeControl<rt::GuiComboBox>(place, place.rect(nRow, nCol, height, width), {},
                                            lVisible);
  ApplyLook(*combo, aColor, cCompName.isNil() ? kpSetFont() : cCompName);
  combo->tabStop = lTabStop.logicalOr(true);
  combo->autoTab = lAutoTab.logicalOr(true);
  combo->bufferLength = nBuf;
  combo->type = ComboTypeCode(cType);
  combo->create();
  // The array is indexed from 1. When aArray is not an array, items is 0 and the loop never
  // touches it.
  for (std::size_t i = 1; i <= items; ++i) combo->addItem(aArray.array()->at(i).textOr(""));
  return combo;
}
