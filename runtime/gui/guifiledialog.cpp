/*
 * Runs a Qt file-open dialog for a waiting runtime thread and turns the user's choice into a
 * runtime value. open() converts the object's settings on the calling thread, then gives
 * AwaitNativeBox a builder that makes the dialog and a reply to call once it finishes. An empty
 * file list stands for "nothing chosen" all the way through and ends as NIL.
 */
#include "runtime/gui/guifiledialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <optional>

#include "runtime/core/array.h"
#include "runtime/gui/bridge/nativebox_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/os/filename_qt.h"
#include "runtime/gui/window.h"

namespace rt {
namespace {

// The pair {"Data", "*.csv"} becomes "Data (*.csv)", the form Qt reads patterns from. Entries that
// are not arrays are skipped.
QStringList nameFilters(const Value& filters) {
  QStringList list;
  if (filters.isArray())
    for (const Value& pair : filters.array()->items)
      if (pair.isArray())
        list << gui::ToQString(pair.array()->get(1).textOr("")) + " (" +
                    gui::ToQString(pair.array()->get(2).textOr("*")) + ")";
  // Reached for NIL and for an array without a usable pair, so the dialog has at least one filter.
  if (list.isEmpty()) list << "All files (*)";
  return list;
}

}  // namespace

Value GuiFileDialog::open(const std::string& defaultName, bool multiple) {
  gui::WindowPtr parentWindow = gui::AsWindow(parent_);
  QStringList filters = nameFilters(fileFilters);
  QString caption = gui::ToQString(title);
  QString suffix = gui::ToQString(defExtension);
  // The builder captures copies, and the parent only weakly, so a pending dialog does not keep the
  // window alive.
  std::optional<QStringList> answer = gui::AwaitNativeBox<QStringList>(
      [=, parent = std::weak_ptr<gui::Window>(parentWindow)](std::function<void(QStringList)> reply) -> QDialog* {
        auto window = gui::HoldOnQt(parent);
        auto* dialog = new QFileDialog(window ? window->widget() : nullptr, caption);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setNameFilters(filters);
        dialog->setDefaultSuffix(suffix);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QString name = os::ToQtFileName(defaultName);
        QFileInfo info(name);
        // A bare name leaves the dialog's own starting folder alone.
        if (name.contains('/')) dialog->setDirectory(info.absolutePath());
        if (info.fileName().contains('*') || info.fileName().contains('?'))
          dialog->setNameFilters(QStringList{info.fileName()} + filters);
        else if (!info.fileName().isEmpty())
          dialog->selectFile(info.fileName());
        QObject::connect(dialog, &QDialog::finished, [reply, dialog](int result) {
          reply(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        });
        return dialog;
      },
      QStringList());
  QStringList files = answer.value_or(QStringList());
  if (files.isEmpty()) return Value();
  // With `multiple` even a single file comes back in an array.
  if (!multiple) return Value(os::FromQtFileName(QFileInfo(files.front()).absoluteFilePath()));
  ArrayPtr paths = NewArray();
  for (const QString& file : files) paths->items.push_back(Value(os::FromQtFileName(QFileInfo(file).absoluteFilePath())));
  return paths;
}

}  // namespace rt
