/*
 * Builds the editable grid and its columns over a table. Make constructs the object, finds the
 * surrounding dialog, creates the window and then runs init, which installs the navigation and
 * edit blocks before adding columns. Columns come from the caller's specifications or, without
 * them, from the table structure, and both ways end in addColumn. Each column carries a formatted
 * link for display, a raw block for storing and a cargo array that the cell editor reads. kpHiBrow
 * places the grid and can wrap it in a border box that owns it.
 */
#include "library/grid/hibrow.h"

#include "library/controls/decorationstatics.h"
#include "library/controls/factory.h"
#include "library/controls/numpicture.h"
#include "library/controls/resay.h"
#include "library/grid/gridcolumn.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/guidialog.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

using rt::Value;

namespace {

namespace pp {
constexpr int kHeadingHeight = 103;
constexpr int kRowHeight = 104;
constexpr int kHeadingAlign = 110;
constexpr int kWidth = 116;
constexpr int kDataAlign = 121;
constexpr int kHeading = 123;
}  // namespace pp

// The grid's presentation parameters when none are given.
Value DefaultPres() {
  auto pair = [](int id, const Value& v) { return Value(rt::NewArray({id, v})); };
  return rt::NewArray({pair(6, 33554431), pair(8, 33488896), pair(101, 16777216),
                       pair(102, kpRGB(rt::NewArray({240, 240, 240}))), pair(111, 2), pair(112, 1), pair(113, 32),
                       pair(117, 16777216), pair(118, 33549276)});
}

// The arguments are matched by position, so their order must follow BrowArgs. A vertical scroll
// bar is assumed unless refused, and init applies the same default to the position blocks.
BrowArgs BaseArgs(const HiBrowArgs& a) {
  return {a.nRow,     a.nCol,      a.nRowHt,   a.nColWd,   a.oParent,  a.cCompname,
          a.aPres.isNil() ? DefaultPres() : a.aPres,       a.lTabStop, a.lVisible, a.cCursMode,
          a.lHscroll, a.lSizeCol, a.lSofTrak, Value(a.lVscroll.logicalOr(true))};
}

Value Pair(int id, const Value& v) { return rt::NewArray({id, v}); }

void AddNumericPairs(rt::Array& pp) {
  pp.items.push_back(Pair(pp::kDataAlign, 2));
  pp.items.push_back(Pair(pp::kHeadingAlign, 2));
}

// The structure row of field `name` (trimmed, any case); NIL when none.
Value FieldRow(const Value& structure, const std::string& name) {
  if (!structure.isArray()) return Value();
  const std::string wanted = rt::Upper(rt::AllTrim(name));
  for (const Value& row : structure.array()->items)
    if (row.isArray() && rt::Upper(rt::AllTrim(row.array()->get(1).textOr(""))) == wanted) return row;
  return Value();
}

// The column type of an image kind ("bmp", "ico" ... any case); 0 for another word.
int ImageType(const Value& kind) {
  const std::string k = rt::Lower(kind.textOr(""));
  if (k == "bmp") return rt::GuiColumn::kBitmap;
  if (k == "ico") return rt::GuiColumn::kIcon;
  if (k == "sysicon") return rt::GuiColumn::kSystemIcon;
  if (k == "fileicon") return rt::GuiColumn::kFileIcon;
  if (k == "fileminiicon") return rt::GuiColumn::kSmallFileIcon;
  return rt::GuiColumn::kText;
}

// An image column's block answers with an array of a kind word and a second block that supplies
// the picture.
bool IsImage(const Value& v) {
  return v.isArray() && v.array()->size() >= 2 && v.array()->get(1).isText() && v.array()->get(2).isBlock();
}

// The order is a contract: readers fetch the entries by position, as the cell editor does for the
// type and the valid block, so a new entry belongs at the end.
Value Cargo(const Value& type, const Value& picture, const Value& length, const Value& editable, const Value& valid,
            const Value& when, const Value& caption, const Value& alias, const Value& list, const Value& edit) {
  return rt::NewArray({type, picture, length, editable, valid, when, caption, alias, list, edit});
}

// {line 1, line 2} of a caption: with two heading lines split at the first
// ";" (" " above a caption without one); with one, line 2 is NIL.
std::pair<Value, Value> HeadingLines(const Value& caption, bool twoLines) {
  // With two lines, "Qty;ordered" gives "Qty" and "ordered", "a;b;c" gives "a" and "b;c", and
  // "Name" gives " " and "Name", so single captions sit on the lower line.
  const std::string text = caption.textOr("");
  if (!twoLines) return {caption, Value()};
  const size_t semi = text.find(';');
  if (semi == std::string::npos) return {Value(" "), Value(text)};
  return {Value(text.substr(0, semi)), Value(text.substr(semi + 1))};
}

}  // namespace

// Runs the step in the alias's work area; the scope object restores the previous area when it
// ends, even if the step throws. A number is taken as the area itself and a text is looked up.
void InArea(const Value& alias, const std::function<void()>& step) {
  int area = 0;
  if (alias.isNumber()) area = alias.intOr(0);
  else if (alias.isText() && !rt::AllTrim(alias.text()).empty()) area = rt::Select(alias);
  // A NIL or blank alias leaves the area at 0, and the step then runs in whatever area is current.
  if (area <= 0) return step();
  rt::table::AreaScope scope(area);
  step();
}

kpcHiBrow::kpcHiBrow(const HiBrowArgs& args) : kpcBrow(BaseArgs(args)) {
  // Without an alias the grid is tied to the area current at this moment. A blank text is kept as
  // it is, and means that the grid is not bound to an area.
  cAlias_ = args.cAlias.isNil() ? Value(rt::Alias()) : args.cAlias;
}

// The steps cannot move into the constructor, because init needs shared_from_this, which works
// only once a shared pointer owns the object. The dialog is looked up first because init copies it
// into the memo settings.
std::shared_ptr<kpcHiBrow> kpcHiBrow::Make(const HiBrowArgs& args) {
  auto grid = std::make_shared<kpcHiBrow>(args);
  grid->findDialog();
  grid->create();
  grid->init(args);
  return grid;
}

void kpcHiBrow::findDialog() {
  // Up the parent chain to the first dialog; none above the top window.
  for (auto window = rt::gui::AsWindow(parent); window; window = window->parentWindow()) {
    if (std::dynamic_pointer_cast<rt::GuiDialog>(window)) {
      oParDlg = Value(window);
      break;
    }
  }
  auto dialog = oParDlg.as<rt::GuiDialog>();
  // Without a dialog above the grid this is false.
  lDlgIsModal = dialog && dialog->modalState() != 1;
  oMsgBoxOwner = rt::SetAppWindow();
}

void kpcHiBrow::init(const HiBrowArgs& a) {
  if (!a.nBGclr.isNil()) areaBackground = a.nBGclr;
  // Must be set before the columns are added, since the column constructor copies the stripe
  // colour.
  nAltRowClr = a.nAltRowClr;
  bSkipEval = a.bSkipEval;
  bInsKey = a.bInsKey;
  lHasBorder = false;
  installNavigation(a.bSkipEval, a.lVscroll.logicalOr(true));
  lGetIsActive = false;
  lEdit = Value(a.lEdit.logicalOr(false));
  lJump = Value(a.lJump.logicalOr(true));
  cJumpDir = "right";
  installEditTrigger(a.lShared.logicalOr(true), a.cEuro.textOr(" "));
  // Also needed before the columns: the date columns made from the structure take this picture.
  cDatePict = rt::Set(rt::set::kCentury).logicalOr(false) ? "99/99/9999" : "99/99/99";
  aMemobox = rt::NewArray({12, 60, 0, 0, true, oParDlg, lDlgIsModal, a.cCompname, 1, Value(), Value(), true});
  const Value structure = Value(rt::DbStruct());
  // An empty list of specifications counts as none, and the grid then shows every field.
  if (a.aCols.isArray() && !a.aCols.array()->empty()) {
    addSpecColumns(a.aCols, structure);
  } else {
    addStructureColumns(structure, a);
  }
}

void kpcHiBrow::installEditTrigger(bool lShared, const std::string& cEuro) {
  // The grid keeps this block, so the block must not keep the grid.
  std::weak_ptr<kpcHiBrow> weak = std::static_pointer_cast<kpcHiBrow>(shared_from_this());
  onItemSelected = Value(rt::NewBlock([weak, lShared, cEuro](rt::ValueList&) {
    auto grid = weak.lock();
    if (!grid) return Value();
    // An all-deleted or filtered-empty view stands on the end position: no edit.
    bool hasRecord = false;
    // Only the test runs in the grid's area; the edit starts after the previous area is back.
    InArea(grid->alias(), [&] { hasRecord = rt::LastRec() > 0 && !rt::Eof(); });
    if (hasRecord) grid->kpmEditCell(lShared, cEuro);
    return Value();
  }));
}

std::shared_ptr<kpcCol> kpcHiBrow::addColumn(const Value& aPP, const Value& line2, const Value& dataLink,
                                             const Value& getBlock, const Value& colorBlock, const Value& cargoArray) {
  auto self = std::static_pointer_cast<kpcHiBrow>(shared_from_this());
  // The column is created with its links already in place, while the colour block and cargo follow
  // afterwards. The grid is passed along so that the column can take its stripe colour.
  auto column = std::make_shared<kpcCol>(Value(), Value(), rt::gui::Point{}, rt::gui::Size{}, aPP, true, line2, self);
  column->dataLink = dataLink;
  column->bGetBlock = getBlock;
  column->create();
  // Anything other than a block leaves the column's own colour block as it is.
  if (colorBlock.isBlock()) column->colorBlock = colorBlock;
  column->cargo = cargoArray;
  GuiBrowse::addColumn(Value(column));
  return column;
}

void kpcHiBrow::addStructureColumns(const Value& structure, const HiBrowArgs& a) {
  // In Xbase pictures "@!" shows letters in upper case, so character fields appear that way unless
  // the caller gives another picture.
  const std::string defPict = a.cDefPict.textOr("@!");
  const Value alias = cAlias_;
  // Only a blank text makes the grid unbound. The field blocks then name no alias and act on the
  // area current when they run.
  const bool bound = !(alias.isText() && rt::AllTrim(alias.text()).empty());
  for (const Value& row : structure.array()->items) {
    const std::string name = row.array()->get(1).textOr("");
    const std::string type = row.array()->get(2).textOr("");
    std::string picture;
    if (type == "C") picture = defPict;
    else if (type == "D") picture = cDatePict;
    else if (type == "N") picture = kpNumPict(row, true);
    else if (type == "L") picture = "L";
    rt::ArrayPtr pres = rt::NewArray({Pair(pp::kHeading, name)});
    if (type == "N") AddNumericPairs(*pres);
    const Value raw = bound ? rt::FieldWBlock(name, alias) : rt::FieldBlock(name);
    // A memo is linked raw, since its text must not pass through a picture. Other fields show the
    // formatted block and keep the raw one for storing.
    const Value link = type == "M" ? raw : bound ? kpmFieldWBlock(name, alias, picture) : kpmFieldBlock(name, picture);
    addColumn(Value(pres), Value(), link, raw, a.bDefColClrBlk,
              Cargo(Value(type), Value(picture), row.array()->get(3), lEdit, Value(), Value(), Value(name), alias,
                    Value(), Value()));
  }
}

void kpcHiBrow::addSpecColumns(const Value& aCols, const Value& structure) {
  // One caption with a ";" gives every heading two lines, so that the headings keep the same
  // height.
  bool twoLines = false;
  for (const Value& entry : aCols.array()->items)
    if (entry.isArray() && entry.array()->get(2).isText() && entry.array()->get(2).text().find(';') != std::string::npos)
      twoLines = true;
  for (const Value& entryValue : aCols.array()->items) {
    if (!entryValue.isArray()) continue;
    rt::Array& entry = *entryValue.array();
    // The size is taken before the padding below, so the later tests still tell how many elements
    // the caller gave.
    const size_t n = entry.size();
    if (n < 3) entry.items.push_back(false);  // the caller's entry grows, as callers expect
    if (n < 4) entry.items.push_back("");
    // Positions beyond the caller's own elements read as NIL.
    auto element = [&](size_t i) { return i <= n ? entry.get(i) : Value(); };
    const Value picture = entry.get(4).isNil() ? Value("") : entry.get(4);
    rt::ArrayPtr pres = rt::NewArray();
    // The pairs are copied into a new array, so the ones added below do not end up in the caller's
    // array.
    if (n > 9 && element(10).isArray()) pres->items = element(10).array()->items;
    const auto [line1, line2] = HeadingLines(entry.get(2), twoLines);
    pres->items.push_back(Pair(pp::kHeading, line1));
    if (n > 8 && element(9).isArray()) {
      pres->items.push_back(Pair(pp::kHeadingHeight, element(9).array()->get(1)));
      pres->items.push_back(Pair(pp::kRowHeight, element(9).array()->get(2)));
    }
    if (n > 6 && element(7).isNumber()) pres->items.push_back(Pair(pp::kWidth, element(7)));
    const Value colorBlock = n > 7 && element(8).isBlock() ? element(8) : Value();
    // Editing is off unless the entry itself allows it; the grid's lEdit is not consulted here,
    // unlike for columns made from the structure.
    auto cargoFor = [&](const Value& type, const Value& length, const Value& alias) {
      return Cargo(type, picture, length, Value(entry.get(3).logicalOr(false)), n > 4 ? element(5) : Value(),
                   n > 5 ? element(6) : Value(), entry.get(2), alias, n > 10 ? element(11) : Value(),
                   n > 12 ? element(13) : Value());
    };
    std::shared_ptr<kpcCol> column;
    const Value data = entry.get(1);
    if (data.isBlock()) {
      // The block is run once now, because its value on the current record decides the column's
      // type and alignment.
      const Value value = rt::Eval(data);
      const bool image = IsImage(value);
      if (value.isNumber()) AddNumericPairs(*pres);
      if (image) {
        pres->items.push_back(Pair(pp::kDataAlign, 1));
        pres->items.push_back(Pair(pp::kHeadingAlign, 1));
      }
      // For an image the column shows the inner block and gets no storing block; any other block
      // serves for both display and storing.
      const Value link = image ? value.array()->get(2) : data;
      column = addColumn(Value(pres), line2, link, image ? Value() : data, colorBlock,
                         cargoFor(Value(image ? "A" : std::string(1, value.typeLetter())), 0, cAlias_));
      if (image && ImageType(value.array()->get(1)) != 0) column->type = ImageType(value.array()->get(1));
    } else {
      const bool pair = data.isArray();
      const std::string name = pair ? data.array()->get(1).textOr("") : data.textOr("");
      const Value alias = pair ? data.array()->get(2) : cAlias_;
      Value row;
      // A {field, alias} pair may name another table, so that table's structure is read in its own
      // area.
      if (pair) InArea(alias, [&] { row = FieldRow(Value(rt::DbStruct()), name); });
      else row = FieldRow(structure, name);
      if (row.isNil()) continue;  // no such field: no column
      // From here on the name as spelled in the structure is used, not the caller's spelling.
      const std::string field = row.array()->get(1).textOr("");
      const std::string type = row.array()->get(2).textOr("");
      if (type == "N") AddNumericPairs(*pres);
      const bool bound = !(alias.isText() && rt::AllTrim(alias.text()).empty());
      const Value raw = bound ? rt::FieldWBlock(field, alias) : rt::FieldBlock(field);
      const Value link = type == "M"  ? raw
                         : bound      ? kpmFieldWBlock(field, alias, picture.textOr(""))
                                      : kpmFieldBlock(field, picture.textOr(""));
      column = addColumn(Value(pres), line2, link, raw, colorBlock, cargoFor(Value(type), row.array()->get(3), alias));
    }
    if (n > 11) column->cTip = element(12);
  }
}

// ---- the border and the parent ----

void kpcHiBrow::show() {
  if (auto box = oBorder.lock(); lHasBorder && box) box->Window::show();
  kpcBrow::show();
}

void kpcHiBrow::hide() {
  if (auto box = oBorder.lock(); lHasBorder && box) box->Window::hide();
  kpcBrow::hide();
}

Value kpcHiBrow::setParent() const {
  auto box = oBorder.lock();
  // Inside a border the grid's direct parent is the box, so the box's parent is the window the
  // caller knows.
  return lHasBorder && box ? box->parent : parent;
}

void kpcHiBrow::destroy() {
  aMemobox = Value();
  cDatePict.clear();
  lDlgIsModal = false;
  lHasBorder = false;
  // The box holds the grid strongly through quit, so this link must be cut for the grid to be
  // freed.
  if (auto box = oBorder.lock()) box->quit = Value();  // the box held the grid
  oBorder.reset();
  oMsgBoxOwner = Value();
  oParDlg = Value();
  kpcBrow::destroy();
}

Value kpHiBrow(const HiBrowArgs& args, const Value& lOvdPx, const Value& lFD, const Value& lBorder) {
  Placement place(args.oParent, lOvdPx);
  const GridRect at = place.grid(args.nRow, args.nCol, args.nRowHt, args.nColWd);
  HiBrowArgs a = args;
  a.nRow = at.row, a.nCol = at.col, a.nRowHt = at.rowHt, a.nColWd = at.colWd;
  // The border is on unless refused. Without it the grid takes the placed position directly, and
  // lFD has no effect.
  if (!lBorder.logicalOr(true)) {
    a.oParent = place.parent();
    return Value(kpcHiBrow::Make(a));
  }
  auto box = kpGbox(at.row, at.col, at.rowHt, at.colWd, place.parent(), Value(), Value(), Value(true), a.lVisible);
  a.oParent = Value(box);
  // The position is now relative to the box, and the size shrinks to leave room for the frame: a
  // box of 10 rows by 50 columns holds a grid of 9.64 by 49.4.
  a.nRow = 1.46, a.nCol = 1.3, a.nRowHt = at.rowHt - 0.36, a.nColWd = at.colWd - 0.6;
  auto grid = kpcHiBrow::Make(a);
  // Ownership runs one way: the box holds the grid, and the grid keeps only a weak pointer back.
  box->quit = Value(grid);
  grid->lHasBorder = true;
  grid->oBorder = box;
  // The resize block is stored in the box, so strong pointers to the box or the grid would form a
  // cycle.
  std::weak_ptr<kpcHiBrow> weak = grid;
  std::weak_ptr<rt::GuiStatic> weakBox = box;
  box->onResize = Value(rt::NewBlock([weak, weakBox](rt::ValueList& args) {
    const rt::gui::Size size = rt::gui::ToSize(args.at(1));
    // Keeps the frame clear when the box changes size: a box of 306 by 211 gives a grid of 300 by
    // 200.
    if (auto g = weak.lock()) g->setSize({size.w - 6, size.h - 11});
    if (auto b = weakBox.lock())
      if (auto boxParent = b->parentWindow()) boxParent->invalidateRect();
    return Value();
  }));
  // Callers that ask for the frame get the box, and can still reach the grid through quit.
  return lFD.logicalOr(false) ? Value(box) : Value(grid);
}
