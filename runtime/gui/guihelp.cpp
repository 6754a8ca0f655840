/*
 * Shows an HTML file in a text browser that only the Qt thread touches. Jobs sent there capture
 * the shared Native block rather than the GuiHelp, so they stay valid after the object is gone.
 */
#include "runtime/gui/guihelp.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/os/filename_qt.h"

namespace rt {

struct GuiHelp::Native {
  QPointer<QTextBrowser> browser;
};

GuiHelp::GuiHelp(const Value& owner, std::string helpFile, std::string title)
    : owner_(owner), helpFile_(std::move(helpFile)), title_(std::move(title)),
      native_(std::make_shared<Native>()) {}

GuiHelp::~GuiHelp() { destroy(); }

// For "docs/app.hlp" this tries that name, then "docs/app.html", then "docs/app.htm". The name as
// given counts only if its own extension is html or htm, in either case.
std::string GuiHelp::resolvedFile() const {
  QString given = os::ToQtFileName(helpFile_);
  QFileInfo info(given);
  QString base = info.path() + "/" + info.completeBaseName();
  for (const QString& candidate : {given, base + ".html", base + ".htm"}) {
    QFileInfo file(candidate);
    if (file.isFile() && (file.suffix().compare("html", Qt::CaseInsensitive) == 0 ||
                          file.suffix().compare("htm", Qt::CaseInsensitive) == 0))
      return os::FromQtFileName(file.absoluteFilePath());
  }
  return {};
}

bool GuiHelp::create() {
  QString caption = gui::ToQString(title_);
  gui::CallOnQt([native = native_, caption] {
    // Keeps an open browser, so showHelpContents() can call create() each time.
    if (native->browser) return;
    native->browser = new QTextBrowser;
    native->browser->setWindowTitle(caption);
    native->browser->resize(640, 480);
  });
  return true;
}

void GuiHelp::destroy() {
  // The QPointer clears itself on deletion, so a repeated destroy() deletes null, which does
  // nothing.
  gui::PostToQt([native = native_] { delete native->browser.data(); });
}

bool GuiHelp::showHelpContents() {
  std::string file = resolvedFile();
  if (file.empty()) return false;
  create();
  gui::PostToQt([native = native_, url = QUrl::fromLocalFile(os::ToQtFileName(file))] {
    if (!native->browser) return;
    native->browser->setSource(url);
    native->browser->show();
    native->browser->raise();
  });
  return true;
}

void GuiHelp::hide() {
  gui::PostToQt([native = native_] {
    if (native->browser) native->browser->hide();
  });
}

}  // namespace rt
