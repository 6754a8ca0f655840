/*
 * Settles the data folder with the user's help and makes it the process's current folder.
 * EnterDataFolder gathers the sources and lets ChooseDataFolder decide, and the dialog opens only
 * if that yields nothing. The dialog makes the folder before it closes, then AskDataFolder stores
 * the answer, and entering comes last. Problems are shown in a modal box, so a QApplication must
 * exist first.
 */
#include "app/datafolderdialog_qt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <iostream>
#include <optional>

#include "app/datafolder.h"
#include "runtime/os/settings.h"

namespace app {
namespace {

constexpr char kTitle[] = "Varnholt data folder";

QString Native(const std::string& path) { return QString::fromStdString(path); }

void Tell(QMessageBox::Icon icon, const std::string& text) {
  std::cerr << "varnholt: " << text << "\n";
  QMessageBox box(icon, kTitle, Native(text), QMessageBox::Ok);
  box.exec();
}

// A folder the user picks or types; a new one is made when OK is pressed.
class DataFolderDialog : public QDialog {
 public:
  explicit DataFolderDialog(const QString& offered) {
    setWindowTitle(kTitle);
    auto* text = new QLabel(
        "Choose the folder for the agent's tables, or keep the new folder offered.\n"
        "PCs that share one network folder each choose that folder here.");
    folder_ = new QLineEdit(offered);
    folder_->setMinimumWidth(420);
    auto* browse = new QPushButton("Browse...");
    // Push buttons in a dialog are auto-default, so without this Browse could take the Enter key
    // meant for OK.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
      const QString chosen = QFileDialog::getExistingDirectory(this, kTitle, folder_->text());
      // The picker returns an empty string when cancelled, and the text already typed then stays.
      if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes to this class's accept, so the dialog closes only after the path is checked and the
    // folder made.
    connect(buttons, &QDialogButtonBox::accepted, this, &DataFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(folder_);
    row->addWidget(browse);
    // The layout installed on the dialog makes it the parent of the widgets created above, which
    // are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(buttons);
  }

  std::string folder() const { return folder_->text().trimmed().toStdString(); }

  void accept() override {
    const std::string folder = this->folder();
    // A relative path would mean another folder at each start from elsewhere once stored. "tables"
    // and "~/tables" are both refused, since nothing here expands the tilde.
    if (folder.empty() || !folder.starts_with('/')) {
      Tell(QMessageBox::Warning, "Give the folder's full path, beginning with /.");
      // Returning without QDialog::accept keeps the dialog open for another try.
      return;
    }
    if (const std::string problem = MakeFolder(folder); !problem.empty()) {
      Tell(QMessageBox::Warning, "The folder " + folder + " cannot be made: " + problem + ".");
      return;
    }
    QDialog::accept();
  }

 private:
  QLineEdit* folder_;
};

// Asks for the data folder and keeps the answer in varnholt.conf; nullopt
// when the user cancels.
std::optional<std::string> AskDataFolder() {
  DataFolderDialog dialog(
      Native(OfferedDataFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString())));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // A failed store is only a warning: the folder exists by now and is still returned, but the
  // setting was not kept for the next start.
  if (const std::string problem = rt::os::StoreSetting("varnholt.conf", kDataFolderSetting, dialog.folder());
      !problem.empty())
    Tell(QMessageBox::Warning, problem + " The folder is used for this run only.");
  return dialog.folder();
}

}  // namespace

Entered EnterDataFolder(const std::string& option) {
  const DataFolderSources sources = CurrentDataFolderSources(option);
  std::optional<std::string> folder = ChooseDataFolder(sources);
  if (!folder) folder = AskDataFolder();
  if (!folder) return Entered::kCancelled;
  // Only an answer from the dialog has been made on the way here; a folder from --data or the
  // setting must already exist.
  if (const std::string problem = EnterFolder(*folder); !problem.empty()) {
    // Names the setting as the source under the same precedence as ChooseDataFolder, so the user
    // knows what to correct. After the dialog the setting read earlier is still empty, so no
    // source is named.
    const std::string source = option.empty() && !sources.setting.empty()
                                   ? " (" + std::string(kDataFolderSetting) + " in " +
                                         rt::os::SettingsFile("varnholt.conf") + ")"
                                   : "";
    Tell(QMessageBox::Critical, "The data folder " + *folder + source + " cannot be opened: " + problem + ".");
    return Entered::kFailed;
  }
  return Entered::kYes;
}

}  // namespace app
