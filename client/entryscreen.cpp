/*
 * Builds a record window from its spec and runs it until it is closed. BuildEntryScreen makes the
 * window and its EntryKeys, then the panels, button strips and fields, and shows it;
 * RunEntryScreen runs the event loop, cancels an edit still open and closes the tables before it
 * destroys the window. The buttons change no record themselves: they send keys, or the close
 * event, and EntryKeys does the work. The tables must be open before the window is built, since
 * panels and fields read the current work area.
 */
#include "client/entryscreen.h"

#include "client/tableopening.h"
#include "library/controls/decorationstatics.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/statusbar.h"
#include "library/controls/textstatics.h"
#include "library/data/userlog.h"
#include "library/util/numbers.h"
#include "library/window/createorend.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;
namespace key = rt::gui::key;
namespace event = rt::gui::event;

constexpr double kCols = 60;
constexpr int kIcon = 110;
constexpr long long kNavy = 25165824;
constexpr long long kBlack = 16777216;
constexpr double kPanelWidths[] = {15, 34, 10};
constexpr const char* kPanelFont = "9.MS Sans Serif";
constexpr const char* kArrowFont = "10.MS Sans Serif";

// Array get counts from 1, so this pairs the given foreground with the second of kpSetColor's
// colours.
Value Colours(long long foreground) { return Value(rt::NewArray({Value(foreground), kpSetColor().array()->get(2)})); }

// Wraps a plain function as a code block that ignores its arguments and returns NIL.
Value Block(std::function<void()> body) {
  return Value(rt::NewBlock([body = std::move(body)](rt::ValueList&) {
    body();
    return Value();
  }));
}

void Button(const Value& strip, double col, double width, const char* caption, const char* font, Value action) {
  PshBtnArgs a;
  a.nRow = 1;
  a.nCol = col;
  a.nColWd = width;
  a.oParent = strip;
  a.xCap = Value(caption);
  a.bAct = std::move(action);
  a.nGroup = Value(0);
  a.lTabStop = Value(false);
  // Without a font, the name in the arguments stays at its default.
  if (font) a.cCompname = Value(font);
  kpPshBtn(a);
}

// The view strip: close, add, edit, delete, the four moves, table view and,
// in the stock window, the index order. Each posts its key to the window.
void ViewButtons(const Value& strip, const std::weak_ptr<kpcDEwin>& weak, bool indexButton) {
  // The window leads to its buttons and they to these blocks, so a strong pointer here would close
  // a ring that keeps the window alive.
  auto post = [weak](int k) {
    return Block([weak, k] {
      if (auto w = weak.lock()) w->post(event::kKeyboard, Value(k));
    });
  };
  Button(strip, 1, 7, "Esc=Close", nullptr, Block([weak] {
           if (auto w = weak.lock()) w->post(event::kClose);
         }));
  // The letters' case does not matter: viewKey takes 'a' and 'A' alike.
  Button(strip, 8, 3, "~Add", nullptr, post('a'));
  Button(strip, 11, 4, "~Edit", nullptr, post('e'));
  Button(strip, 19, 5, "~Delete", nullptr, post('d'));
  Button(strip, 25, 3, "<<", kArrowFont, post(key::kHome));
  Button(strip, 28, 3, "<", kArrowFont, post(key::kUp));
  Button(strip, 31, 3, ">", kArrowFont, post(key::kDown));
  Button(strip, 34, 3, ">>", kArrowFont, post(key::kEnd));
  Button(strip, 38, 5, "~Table", nullptr, post('T'));
  if (indexButton) Button(strip, 43, 5, "~Index", nullptr, post('I'));
}

// The edit strip: cancel and save go through the active field, which applies
// its own rules before it passes the key up.
void EditButtons(const Value& strip, const std::weak_ptr<kpcDEwin>& weak) {
  auto through = [weak](int k) {
    return Block([weak, k] {
      auto w = weak.lock();
      // The active field is looked up at the click, not when the strip is built; with no active
      // field the click does nothing.
      if (auto field = w ? w->oActvGet.as<kpcDEget>() : nullptr) field->keyboard(Value(k));
    });
  };
  Button(strip, 23, 8, "Esc=Cancel", nullptr, through(key::kEsc));
  Button(strip, 31, 8, "PgDn=Save", nullptr, through(key::kPgDn));
}

void StatusPanels(kpcDEwin& win, const Value& area, double row) {
  const Value colours = Colours(kNavy);
  Value* panels[] = {&win.oSbar1, &win.oSbar2, &win.oSbar3};
  // Half a column is left between panels: the first covers 1 to 16, the second 16.5 to 50.5, and
  // the third starts at 15 + 34 + 2 = 51.
  const double cols[] = {1, kPanelWidths[0] + 1.5, kPanelWidths[0] + kPanelWidths[1] + 2};
  for (int i = 0; i < 3; ++i)
    *panels[i] = Value(kpStatBar(row, cols[i], area, kPanelWidths[i], colours, Value(kPanelFont)));
  win.oSbar1.as<kpcStatBar>()->setCaption(Value(" Status Bar"));
  if (rt::IndexOrd() > 0) win.oSbar2.as<kpcStatBar>()->setCaption(Value("Index order: " + rt::IndexKey()));
  win.oSbar3.as<kpcStatBar>()->setCaption(Value(RecordPanelText()));
}

void InsertIndicator(kpcDEwin& win, const Value& area, double row) {
  rt::GuiStaticPtr indicator =
      kpSay(row, 55, " ", area, Value(4), Value("c"), Colours(kBlack), Value("9.MS Sans Serif"));
  // Kept in the window because viewKey runs it again after Ins changes the setting.
  win.bInsKey = Block([indicator] {
    indicator->setCaption(Value(rt::Set(rt::set::kInsert).logicalOr(false) ? "INS" : "OVR"));
  });
  // Run once now, so that the text is right before Ins is first pressed.
  rt::Eval(win.bInsKey);
}

std::vector<kpcDEgetPtr> MakeFields(const std::vector<EntryFieldSpec>& specs, const kpcDEwinPtr& win,
                                    const Value& area) {
  std::vector<kpcDEgetPtr> fields;
  const Value labelColours = Colours(kNavy);
  // The labels and fields below name no font of their own, so this one must be set before they are
  // made.
  kpSetFont(Value("9.Arial"));
  for (const EntryFieldSpec& s : specs) {
    kpSay(s.row, s.labelCol, s.label, area, Value(7), Value("r"), labelColours);
    DEgetArgs a;
    a.nRow = s.row;
    a.nCol = s.fieldCol;
    a.bDataLink = s.link;
    a.oDlg = win;
    a.oParent = area;
    a.nChars = s.chars;
    a.cPicture = Value(s.picture);
    a.bValid = s.valid;
    a.bWhen = s.when;
    // With an empty pick list the three list arguments keep their defaults.
    if (!s.pickList.empty()) {
      a.aPicklist = Value(rt::NewArray(std::vector<Value>(s.pickList.begin(), s.pickList.end())));
      a.lIseek = Value(s.listSearch);
      a.lClick = Value(true);  // a click chooses, as Enter does
    }
    kpcDEgetPtr field = kpDEget(a);
    field->cTip = Value(s.help);
    // Loads the current record, so the work area must already stand on the record to show.
    field->setData();
    // The help goes to the second status panel, so StatusPanels must have set oSbar2 before this
    // runs.
    field->aHelpmsg = Value(rt::NewArray({win->oSbar2, Value(s.help)}));
    // The window's own list, filled in the order of the specs; enterEdit takes the fields to edit
    // from it and refreshView re-reads it.
    win->aAllGets.array()->items.push_back(Value(field));
    fields.push_back(field);
  }
  kpSetFont(Value("10.Tessel Crt"));
  return fields;
}

}  // namespace

void OpenEntryTables(const std::string& note) {
  kpLog(Value(note + " " + kpStrnum(Value(rt::ThreadId()))));
  tUseDbf(Value(false));
  // Leaves Clients as the current work area; a window on another table needs that one selected
  // before it is built.
  rt::DbSelectArea(Value("Clients"));
}

EntryScreen BuildEntryScreen(const EntryScreenSpec& spec, EntryVariant variant) {
  EntryScreen screen;
  screen.keys = std::make_shared<EntryKeys>(std::move(variant));
  screen.win = kpDEwin(Value(spec.rows), Value(kCols), Value(spec.title), {}, {}, {}, Value(-1));
  kpcDEwin& win = *screen.win;
  const std::weak_ptr<kpcDEwin> weak = screen.win;
  win.icon = kIcon;
  // Both are held weakly: the window owns this block, and the handler belongs to the EntryScreen,
  // which must therefore live as long as keys are to be handled. Once either is gone, a key gives
  // NIL.
  const Value keys(rt::NewBlock([weak, handler = std::weak_ptr<EntryKeys>(screen.keys)](rt::ValueList& args) {
    auto w = weak.lock();
    auto h = handler.lock();
    return w && h && !args.empty() ? h->DEkeys(args[0], w) : Value();
  }));
  win.onKeyboard = keys;
  CreateOrEndThread(win);
  // The same block as on the window, so that a key is handled alike whether the window or its
  // drawing area receives it.
  win.drawingArea->onKeyboard = keys;
  // The size the window has now becomes its largest, and its maximise button is disabled to match.
  const Value size(rt::NewArray({Value(win.currentSize().w), Value(win.currentSize().h)}));
  win.setMaxSize(size);
  win.SetBtn(Value("disableMax"));
  // During an edit, focus that comes to the window goes on to the active field, so that typing
  // continues there. In "view" the window keeps it.
  win.onSetInputFocus = Block([weak] {
    auto w = weak.lock();
    if (w && w->cMode != "view" && w->oActvGet.isObject()) rt::SetAppFocus(w->oActvGet);
  });
  const Value area(win.drawingArea);
  kpMSay(2.5, 1, 1.5, kCols, spec.heading, area, Value("c"), Colours(kBlack), Value("16.times New Roman"));
  InsertIndicator(win, area, spec.insRow);
  StatusPanels(win, area, spec.rows);
  // Both strips take the same place, so only one may show at a time; ShowStrips swaps them by the
  // mode name paired with each in aBttns below.
  const Value viewStrip(kpStat(1, 1, 1, kCols, area));
  const Value editStrip(kpStat(1, 1, 1, kCols, area, {}, {}, Value(false)));
  ViewButtons(viewStrip, weak, spec.indexButton);
  EditButtons(editStrip, weak);
  win.aBttns = Value(rt::NewArray({Value(rt::NewArray({viewStrip, Value("view")})),
                                   Value(rt::NewArray({editStrip, Value("edit")}))}));
  // The specs get the weak pointer, so links and checks made from it need not keep the window
  // alive.
  screen.fields = MakeFields(spec.fields(weak), screen.win, area);
  win.Register();
  win.show();
  // The focus starts on the window itself, not on a field, so the keys of "view" work at once.
  rt::SetAppFocus(Value(screen.win));
  return screen;
}

void RunEntryScreen(EntryScreen& screen) {
  // The thread's main loop: the quit ends it and the window goes with it;
  // the main window's close, while it waits for the main window's thread,
  // ends the boxes of this one but leaves the window to the close's question.
  rt::DispatchMainLoop([](int last) { return last == event::kClose || last == event::kQuit; });
  // Cancels as the user's Esc does, which re-reads the fields and unlocks the record, so it must
  // come before the tables are closed.
  if (screen.win->cMode != "view") screen.keys->DEkeys(Value(key::kEsc), screen.win);
  rt::DbCloseAll();
  screen.win->destroy();
}

}  // namespace client
