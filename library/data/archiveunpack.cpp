/*
 * Extracts a zip archive through aunzip32.dll and shows the progress in a small status window.
 * Unzip1 checks that the archive exists, opens the window, runs the extraction and closes the
 * window again. During the extraction the library sends numbered messages to a callback, which
 * fills the report and turns the messages into window text. The window is a single shared object
 * behind gMutex, and with none open ShowStatus does nothing, so UnzipWithReport can also run
 * alone.
 */
#include "library/data/archiveunpack.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/core/transform.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/gui/guidialog.h"
#include "runtime/os/files.h"
#include "runtime/os/winapi/dllcall.h"

namespace {

constexpr const char* kLibrary = "aunzip32.dll";
constexpr int kFileStarted = 12;
constexpr int kFileDone = 14;
constexpr int kEntryError = 21;
constexpr int kArchiveError = 22;

// The one status window.
struct StatusWindow {
  std::shared_ptr<rt::GuiDialog> dialog;
  std::shared_ptr<rt::GuiStatic> text;
};
std::mutex gMutex;
std::unique_ptr<StatusWindow> gStatus;

std::string Lines(std::string text) {
  for (char& c : text) {
    // Texts here use a semicolon for a line break: "File;% Complete" shows as two lines.
    if (c == ';') c = '\r';
  }
  return text;
}

void OpenStatus() {
  // The lock is held for the setup only. Keeping it during the extraction would block ShowStatus,
  // which takes it for each message shown.
  std::lock_guard lock(gMutex);
  auto window = std::make_unique<StatusWindow>();
  window->dialog = std::make_shared<rt::GuiDialog>(rt::Value(), rt::Value(), rt::gui::Point{50, 30},
                                                   rt::gui::Size{320, 150});
  window->dialog->title = "Zip Status";
  // The text control sits on the dialog's drawing area, so it is made only when the dialog was
  // created; otherwise text stays null and ShowStatus skips it.
  if (window->dialog->create()) {
    window->text = std::make_shared<rt::GuiStatic>(rt::Value(window->dialog->drawingArea), rt::Value(),
                                                   rt::gui::Point{10, 10}, rt::gui::Size{280, 100});
    window->text->options = rt::GuiStatic::kWordBreak;
    window->text->caption = rt::Value(Lines("File;% Complete"));
    window->text->create();
  }
  gStatus = std::move(window);
}

void CloseStatus() {
  std::lock_guard lock(gMutex);
  if (gStatus && gStatus->dialog) gStatus->dialog->destroy();
  gStatus.reset();
}

void ShowStatus(const std::string& text) {
  std::lock_guard lock(gMutex);
  if (gStatus && gStatus->text) gStatus->text->setCaption(rt::Value(Lines(text)));
}

std::string Bytes(const std::string& field) {
  return rt::Transform(rt::Value(rt::Val(field).value), "###,###,###");
}

int32_t Call(int library, const char* entry, rt::os::DllArgs args = {}) {
  return rt::os::CallDll(library, entry, std::move(args));
}

}  // namespace

std::vector<std::string> SplitZipMessage(const std::string& cMsg) {
  std::vector<std::string> fields;
  size_t start = 0;
  // A bar ends a field, so text after the last bar is dropped: "a|b|c" gives {"a", "b"}, as "a|b|"
  // does. Text without a bar gives no fields.
  for (size_t bar = cMsg.find('|'); bar != std::string::npos; bar = cMsg.find('|', start)) {
    fields.push_back(cMsg.substr(start, bar - start));
    start = bar + 1;
  }
  return fields;
}

namespace data {

std::string ZipStatusText(int nMsgNum, const std::string& cMsg) {
  switch (nMsgNum) {
    case kArchiveError: return "Error;" + cMsg;
    case kEntryError: return "Error ;" + cMsg;
    case kFileStarted:
    case kFileDone: {
      std::vector<std::string> f = SplitZipMessage(cMsg);
      // Index 8 is the highest one read below, so nine fields are needed.
      if (f.size() < 9) return "";  // not a progress message this window can show
      double total = rt::Val(f[7]).value, done = rt::Val(f[8]).value;
      // 512 of 2048 bytes give 25. A total of 0 would divide by zero, so it shows 0 percent.
      double percent = total == 0 ? 0 : std::round(done / total * 100);
      return "File " + f[1] + ";File " + f[6] + " of " + f[5] + ";Total Bytes " + Bytes(f[8]) + " of " +
             Bytes(f[7]) + ";;Completed " + rt::Str(rt::Number{percent, 0}, 4) + "%";
    }
    default: return "";
  }
}

UnzipReport UnzipWithReport(const std::string& cFile, const std::string& cDestPath, const rt::Value& cInclude,
                            const rt::Value& cExclude, bool overwrite) {
  UnzipReport report;
  int library = rt::os::LoadDll(kLibrary);
  if (library == 0) {
    // Tells a library that did not load apart from an extraction that yielded 0; Unzip1 shows its
    // message box for it.
    report.files = -1;
    return report;
  }
  // The block holds report by reference, so it must not run after this function has returned.
  rt::Value callback(rt::NewBlock([&report](rt::ValueList& args) {
    int message = args.size() > 1 ? static_cast<int>(args[1].numOr(0)) : 0;
    std::string text = args.size() > 2 ? args[2].textOr("") : "";
    // Names are collected from the start message alone; adding them at the done message too would
    // list an entry twice.
    if (message == kFileStarted) {
      std::vector<std::string> fields = SplitZipMessage(text);
      if (fields.size() > 1) report.entries.push_back(fields[1]);
    }
    if (message == kEntryError || message == kArchiveError) report.errors.push_back(text);
    std::string shown = ZipStatusText(message, text);
    if (!shown.empty()) ShowStatus(shown);
    return rt::Value();
  }));
  // The callback and the settings have to be in place before the plain addUNZIP call at the end,
  // whose result becomes the file count.
  Call(library, "addUNZIP_Initialise");
  Call(library, "addUNZIP_InstallCallback", {callback});
  Call(library, "addUNZIP_ArchiveName", {cFile});
  Call(library, "addUNZIP_Include", {cInclude.isText() ? cInclude : rt::Value("*.*")});
  if (cExclude.isText()) Call(library, "addUNZIP_Exclude", {cExclude});
  Call(library, "addUNZIP_RestoreStructure", {0});
  Call(library, "addUNZIP_Overwrite", {overwrite ? 11 : 12});
  // An empty destination means the current directory.
  Call(library, "addUNZIP_ExtractTo", {cDestPath.empty() ? std::string(".\\") : cDestPath});
  report.files = Call(library, "addUNZIP");
  rt::os::UnloadDll(library);
  return report;
}

}  // namespace data

rt::Value Unzip1(const std::string& cFile, const std::string& cDestPath, const rt::Value& cInclude,
                 const rt::Value& cExclude, const rt::Value& lOverwrite) {
  RT_PROC("UNZIP1");
  if (cFile.empty() || !rt::File(cFile)) return rt::Value(false);
  OpenStatus();
  data::UnzipReport report = data::UnzipWithReport(cFile, cDestPath, cInclude, cExclude, lOverwrite.logicalOr(true));
  // Closed before the result is looked at, so the status window is gone when the message box
  // appears.
  CloseStatus();
  if (report.files < 0) {
    rt::ConfirmBox(rt::Value(), "Could not find the addZip aunzip32.dll file!", "DLL missing");
    return {};
  }
  // False covers both a missing archive and an extraction without files, while a library that did
  // not load gives NIL.
  return rt::Value(report.files > 0);
}
