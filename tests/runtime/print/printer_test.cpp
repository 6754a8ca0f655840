/*
 * Drives GuiPrinter's PDF printer through whole jobs and reads the files back with the probe
 * tools. A job runs in a fixed order: startDoc, drawing through a GuiPresSpace bound to the
 * printer's device, newPage between pages, then endDoc, after which lastPdfFile names the result.
 * PrintJob wraps that sequence and PageTexts fetches what arrived. The folder for PDF files
 * belongs to the process rather than to a printer, so the fixture sets it around each test.
 */
#include "runtime/print/guiprinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "runtime/core/array.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/print/printers.h"
#include "tests/runtime/graphics/guiapp.h"
#include "tests/runtime/print/pdfprobe.h"

namespace rt {
namespace {

// Unpacks an array value so that a whole row can be compared at once; the value must be an array.
std::vector<double> Numbers(const Value& array) {
  std::vector<double> out;
  for (const Value& v : array.array()->items) out.push_back(v.num());
  return out;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and a printer
// with its initial settings.
class PrinterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can take the folder
    // and the open printer for granted.
    ASSERT_TRUE(folder_.isValid());
    print::SetPdfFolder(folder_.path().toStdString());
    ASSERT_TRUE(printer_.create(print::kPdfPrinterName));
  }
  void TearDown() override { print::SetPdfFolder(""); }

  QTemporaryDir folder_;
  GuiPrinter printer_;
};

// Without a device the settings answer nil and the job calls answer false; none of them needs a
// check that create succeeded.
TEST_F(PrinterTest, UnknownPrinterLeavesNoDeviceAndEveryCallFailsQuietly) {
  GuiPrinter printer;
  EXPECT_FALSE(printer.create("No Such Printer 7"));
  EXPECT_TRUE(printer.devName().isNil());
  EXPECT_TRUE(printer.paperSize().isNil());
  EXPECT_TRUE(printer.setNumCopies(Value(2)).isNil());
  EXPECT_EQ(printer.device(), nullptr);
  EXPECT_FALSE(printer.startDoc("x"));
  EXPECT_FALSE(printer.newPage());
  EXPECT_FALSE(printer.endDoc());
}

TEST_F(PrinterTest, ThePdfPrinterIsListedLastAndOpensByName) {
  const auto names = printer_.list();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), print::kPdfPrinterName);
  EXPECT_EQ(printer_.devName().text(), print::kPdfPrinterName);
  // Without a name create picks a printer itself. Which one depends on the machine, so only the
  // fact that it has a name is checked.
  GuiPrinter byDefault;
  EXPECT_TRUE(byDefault.create());
  EXPECT_FALSE(byDefault.devName().isNil());
}

TEST_F(PrinterTest, PaperSizeFollowsFormAndOrientation) {
  const struct {
    int form;
    int orientation;
    // Width, height, then the left, bottom, right and top edges of the printable area, in 0.1 mm.
    std::vector<double> size;
  } cases[] = {
      // The PDF printer keeps 6.35 mm free on every side of any paper.
      {9, 1, {2100, 2970, 64, 64, 2037, 2907}},
      {9, 2, {2970, 2100, 64, 64, 2907, 2037}},
      {1, 1, {2159, 2794, 64, 64, 2096, 2731}},
      {11, 2, {2100, 1480, 64, 64, 2037, 1417}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form * 10 + c.orientation);
    // One printer goes through all the cases, so this also shows that a new form or orientation
    // replaces the one before it.
    printer_.setFormSize(Value(c.form));
    printer_.setOrientation(Value(c.orientation));
    EXPECT_EQ(Numbers(printer_.paperSize()), c.size);
    EXPECT_EQ(printer_.setFormSize().num(), c.form);
    EXPECT_EQ(printer_.setOrientation().num(), c.orientation);
  }
}

// Each setter returns the value that was in force before the call. Nil only reads, and a value
// that is refused leaves the setting as it was.
TEST_F(PrinterTest, EverySettingReadsSetsAndRefusesWhatItCannotTake) {
  using Setter = Value (GuiPrinter::*)(const Value&);
  const struct {
    const char* name;
    Setter set;
    Value initial;
    Value next;
    Value refused;
  } cases[] = {
      {"copies", &GuiPrinter::setNumCopies, Value(1), Value(3), Value(0)},
      {"orientation", &GuiPrinter::setOrientation, Value(1), Value(2), Value(3)},
      {"bin", &GuiPrinter::setPaperBin, Value(0), Value(2), Value(-1)},
      {"resolution", &GuiPrinter::setResolution, Value(1200), Value(600), Value(0)},
      {"collation", &GuiPrinter::setCollationMode, Value(0), Value(1), Value(5)},
      {"colour", &GuiPrinter::setColorMode, Value(2), Value(1), Value(7)},
      {"duplex", &GuiPrinter::setDuplexMode, Value(1), Value(3), Value(4)},
      {"font mode", &GuiPrinter::setFontMode, Value(1), Value(2), Value()},
      {"form", &GuiPrinter::setFormSize, Value(9), Value(1), Value(999)},
      {"print file", &GuiPrinter::setPrintFile, Value(""), Value("out.pdf"), Value(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((printer_.*c.set)(Value()), c.initial);
    // For copies the four calls return 1, 1, 3 and 3: the read, the old value as 3 goes in, 3 as 0
    // is refused, and 3 still in force.
    EXPECT_EQ((printer_.*c.set)(c.next), c.initial);
    EXPECT_EQ((printer_.*c.set)(c.refused), c.next);
    EXPECT_EQ((printer_.*c.set)(Value()), c.next);
  }
  // The value left by the copies case, seen through the plain getter; the later settings did not
  // disturb it.
  EXPECT_EQ(printer_.numCopies(), 3);
}

TEST_F(PrinterTest, PdfJobsLandInTheFolderUnderASafeNameWithTheirPages) {
  GuiPresSpace ps;
  ps.create(printer_.device(), 2100, 2970);
  // Pages exist only inside a job, so newPage fails before startDoc.
  EXPECT_FALSE(printer_.newPage());
  ps.stringAt(100, 2800, "before");  // belongs to no page
  ASSERT_TRUE(printer_.startDoc("../Stock report 3/2"));
  // A second startDoc is refused and leaves the open job running, as the pages that follow still
  // reach the file.
  EXPECT_FALSE(printer_.startDoc("again"));
  ps.stringAt(100, 2800, "one");
  ASSERT_TRUE(printer_.newPage());
  ps.stringAt(100, 2800, "two");
  ASSERT_TRUE(printer_.endDoc());
  EXPECT_FALSE(printer_.endDoc());
  ps.stringAt(100, 2800, "after");
  ps.destroy();
  // Both dots and the slash at the front each become an underscore, as does the slash in 3/2, so a
  // job name cannot lead out of the folder.
  const QString file = QDir(folder_.path()).filePath("___Stock report 3_2.pdf");
  EXPECT_EQ(QString::fromStdString(printer_.lastPdfFile()), file);
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"___Stock report 3_2.pdf"});
  EXPECT_EQ(test::PdfPageCount(file), 2);
  const auto words = test::PdfWords(file);
  // Only what was drawn between startDoc and endDoc is on the pages; the texts before and after
  // are dropped.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "one");
  EXPECT_EQ(words[1].text, "two");
}

// Prints a job of one line a page; false when the job fails.
bool PrintJob(GuiPrinter& printer, const std::string& name, const std::vector<std::string>& pages) {
  GuiPresSpace ps;
  ps.create(printer.device(), 2100, 2970);
  bool ok = printer.startDoc(name);
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    // startDoc already opens the first page, so newPage is called only from the second text on.
    if (i > 0) ok = printer.newPage();
    ps.stringAt(100, 2800, pages[i]);
  }
  // endDoc comes first in the expression so that it is called even after a page failed; the other
  // order would skip it and leave the job open.
  ok = printer.endDoc() && ok;
  ps.destroy();
  return ok;
}

// The words of each page of a PDF file, one text a page.
std::vector<QString> PageTexts(const QString& file) {
  // A file that is missing or unreadable counts 0 pages and gives an empty list.
  std::vector<QString> pages;
  for (int page = 1; page <= test::PdfPageCount(file); ++page) {
    // simplified also removes the form feed that pdftotext puts after a page.
    pages.push_back(QString::fromUtf8(test::RunTool(
        "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"})).simplified());
  }
  return pages;
}

TEST_F(PrinterTest, AJobNameUsedAgainGivesANumberedFile) {
  ASSERT_TRUE(PrintJob(printer_, "Stock report", {"first"}));
  ASSERT_TRUE(PrintJob(printer_, "Stock report", {"second"}));
  ASSERT_TRUE(PrintJob(printer_, "Stock report", {"third"}));
  QDir folder(folder_.path());
  // The first file keeps the plain name and numbering starts at 2, so the third job gets -3.
  EXPECT_EQ(QString::fromStdString(printer_.lastPdfFile()), folder.filePath("Stock report-3.pdf"));
  // Hidden files are listed too, so a leftover working file would show up. The numbered names sort
  // first because a hyphen comes before a dot.
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
            (QStringList{"Stock report-2.pdf", "Stock report-3.pdf", "Stock report.pdf"}));
  EXPECT_EQ(PageTexts(folder.filePath("Stock report.pdf")), std::vector<QString>{"first"});
  EXPECT_EQ(PageTexts(folder.filePath("Stock report-2.pdf")), std::vector<QString>{"second"});
}

// A job stopped while its file is made, or abandoned, leaves no file in the
// folder, whole or part; the go-on's last answer is asked once, after every
// page was asked about, and a yes there puts the whole file in place.
TEST_F(PrinterTest, AJobStoppedWhileItsFileIsMadeOrAbandonedLeavesNoFile) {
  const struct {
    const char* what;
    int pagesAllowed;  // the go-on's yeses between pages; -1: every one
    bool last;         // its last answer
    bool abandoned;    // the job dropped before it ends
    bool written;
  } cases[] = {
      {"stopped between pages", 2, true, false, false},
      {"stopped before the file goes in place", -1, false, false, false},
      {"abandoned", -1, true, true, false},
      {"let go on", -1, true, false, true},
  };
  for (const auto& c : cases) {
    QTemporaryDir folder;
    print::SetPdfFolder(folder.path().toStdString());
    GuiPrinter printer;
    ASSERT_TRUE(printer.create(print::kPdfPrinterName));
    int asked = 0, askedLast = 0;
    // Called with false between pages and with true once at the end. With 2 pages allowed the
    // first two calls say yes and the third says no; with -1 the count is not touched.
    printer.setJobGoOn([&](bool last) {
      if (last) return ++askedLast, c.last;
      return c.pagesAllowed < 0 || asked++ < c.pagesAllowed;
    });
    GuiPresSpace ps;
    ps.create(printer.device(), 2100, 2970);
    ASSERT_TRUE(printer.startDoc("stopped"));
    for (int page = 1; page <= 5; ++page) {
      if (page > 1) {
        // Succeeds on every page even in the case that is stopped after two: the go-on's no only
        // shows in the result of endDoc.
        ASSERT_TRUE(printer.newPage());
      }
      ps.stringAt(100, 2800, "page " + std::to_string(page));
    }
    if (c.abandoned) printer.abandonDoc();
    // After abandonDoc the job is already gone, so endDoc reports failure.
    EXPECT_EQ(printer.endDoc(), c.written) << c.what;
    ps.destroy();
    // The condition covers both tests before the question mark: 0 for an abandoned job or one
    // stopped between pages, otherwise 1.
    EXPECT_EQ(askedLast, c.abandoned || c.pagesAllowed >= 0 ? 0 : 1) << c.what;
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), c.written ? 1 : 0) << c.what << ": " << files.join(", ").toStdString();
    if (c.written) {
      EXPECT_EQ(test::PdfPageCount(QDir(folder.path()).filePath(files.first())), 5);
    }
  }
}

// Copies are written into the PDF as repeated pages. Uncollated, which is the initial mode, each
// page is repeated in a row; collated, the whole job is repeated.
TEST_F(PrinterTest, CopiesRepeatThePagesInTheOrderCollationAsks) {
  printer_.setNumCopies(Value(3));
  ASSERT_TRUE(PrintJob(printer_, "copies", {"one", "two"}));
  const QString file = QString::fromStdString(printer_.lastPdfFile());
  EXPECT_EQ(PageTexts(file), (std::vector<QString>{"one", "one", "one", "two", "two", "two"}));

  // Settings stay with the printer from one job to the next, so the 3 copies have to be replaced
  // here.
  printer_.setNumCopies(Value(2));
  printer_.setCollationMode(Value(1));
  ASSERT_TRUE(PrintJob(printer_, "collated", {"one", "two"}));
  EXPECT_EQ(PageTexts(QString::fromStdString(printer_.lastPdfFile())),
            (std::vector<QString>{"one", "two", "one", "two"}));
}

TEST_F(PrinterTest, APrintFileTakesTheJobInsteadOfTheFolder) {
  const QString target = QDir(folder_.path()).filePath("sub.pdf");
  printer_.setPrintFile(Value(target.toStdString()));
  GuiPresSpace ps;
  ps.create(printer_.device(), 2100, 2970);
  // The job name plays no part in the file name once a print file is set.
  ASSERT_TRUE(printer_.startDoc("job"));
  ps.box(0, 0, 100, 100, 1);
  ASSERT_TRUE(printer_.endDoc());
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"sub.pdf"});
  // The print file stays set for this job. Unlike a job name used again it gets no number: the
  // one-page file gives way to one with two pages.
  ASSERT_TRUE(PrintJob(printer_, "again", {"replaced", "two pages"}));  // the named file is replaced
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sub.pdf"});
  EXPECT_EQ(test::PdfPageCount(target), 2);
}

// Job names, print files and page texts are the program's (Windows-1252):
// the files are named with the same letters in UTF-8, the pages show them,
// and the names come back to the program as it gave them.
TEST_F(PrinterTest, AccentedJobNamesPrintFilesAndTextsKeepTheirLetters) {
  const std::string folder = folder_.path().toStdString();  // plain ASCII
  // The literal is split after \xF1 because the a that follows would be read as another hex digit.
  // Byte 80 is the euro sign in Windows-1252, U+20AC in the PDF.
  ASSERT_TRUE(PrintJob(printer_, "Pe\xF1" "a Caf\xE9", {"Se\xF1or Jos\xE9 \x80"}));
  const QString named = QDir(folder_.path()).filePath(QString::fromUtf8("Pe\u00f1a Caf\u00e9.pdf"));
  EXPECT_TRUE(QFile::exists(named));
  // The path comes back in the program's own encoding, so it is compared as bytes with the
  // Windows-1252 name, not with the UTF-8 name on disk.
  EXPECT_EQ(printer_.lastPdfFile(), folder + "/Pe\xF1" "a Caf\xE9.pdf");
  EXPECT_EQ(PageTexts(named), std::vector<QString>{QString::fromUtf8("Se\u00f1or Jos\u00e9 \u20ac")});

  // Made under its UTF-8 name, so the print file only opens if the folder part of the path is
  // converted as well.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QString::fromUtf8("A\u00f1o")));
  const std::string printFile = folder + "/A\xF1o/Se\xF1" "al.pdf";
  printer_.setPrintFile(Value(printFile));
  EXPECT_EQ(printer_.setPrintFile().text(), printFile);
  ASSERT_TRUE(PrintJob(printer_, "job", {"uno"}));
  EXPECT_TRUE(QFile::exists(QDir(folder_.path()).filePath(QString::fromUtf8("A\u00f1o/Se\u00f1al.pdf"))));
  EXPECT_EQ(printer_.lastPdfFile(), printFile);
}

// Adds the sources from the weakest to the strongest and asks again after each: the documents
// folder, the settings file, then a folder set by the program. Each change shows at once, so the
// answer is not kept from an earlier call.
TEST(PdfFolder, SetFolderThenSettingsFileThenTheDocumentsFolder) {
  QTemporaryDir config, home;
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
  // Both variables point to empty temporary folders, so the user's own settings cannot affect the
  // result.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("HOME", home.path().toLocal8Bit());
  print::SetPdfFolder("");
  EXPECT_EQ(print::PdfFolder(), home.filePath("Documents").toStdString());
  EXPECT_TRUE(QDir(home.filePath("Documents")).exists()) << "the documents folder is made when missing";
  QDir(config.path()).mkpath("varnholt");
  QFile dirs(config.filePath("user-dirs.dirs"));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/My papers\"\n");
  // Closing flushes the buffered text; without it PdfFolder could read an empty file.
  dirs.close();
  // $HOME in the entry is replaced by the value set above, and the space in the folder name is
  // kept.
  EXPECT_EQ(print::PdfFolder(), home.filePath("My papers").toStdString());
  QFile file(config.filePath("varnholt/print.conf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Comment lines, a comment after the value and the blanks before it are dropped, while the space
  // inside the path stays.
  file.write("# where PDF jobs go\npdf_folder = /srv/pdf jobs   # shared\n");
  file.close();
  EXPECT_EQ(print::PdfFolder(), "/srv/pdf jobs");
  print::SetPdfFolder("/tmp/elsewhere");
  EXPECT_EQ(print::PdfFolder(), "/tmp/elsewhere");
  print::SetPdfFolder("");
  for (const auto& [name, saved] : {std::pair{"XDG_CONFIG_HOME", savedConfig}, std::pair{"HOME", savedHome}}) {
    // qgetenv returns a null array for a variable that was not set, which differs from one set to
    // nothing; it is removed again rather than left behind empty.
    if (saved.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, saved);
    }
  }
}

// The folders of a print file are not created. The failure already shows in startDoc, and as no
// job was opened endDoc fails too.
TEST_F(PrinterTest, AJobThatCannotBeWrittenFails) {
  printer_.setPrintFile(Value(folder_.filePath("missing/folder/x.pdf").toStdString()));
  EXPECT_FALSE(printer_.startDoc("job"));
  EXPECT_FALSE(printer_.endDoc());
}

}  // namespace
}  // namespace rt
