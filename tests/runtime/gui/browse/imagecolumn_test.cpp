// Image columns of a browse over rows held in memory: icons and bitmaps by
// resource number or bitmap object, system icons by number, the type icons of
// files; values that name no image leave their cells empty.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/browse/guibrowse.h"
#include "runtime/gui/guibitmap.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;

constexpr int kIconResource = 4100;
constexpr int kRowHeight = 22;

Value Block(std::function<Value()> fn) {
  return Value(NewBlock([fn = std::move(fn)](ValueList&) { return fn(); }));
}

// Writes a filled disc of `size` pixels in `colour` as a PNG file.
void WriteDisc(const std::string& file, int size, Qt::GlobalColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setBrush(colour);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(0, 0, size, size);
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
}

class ImageColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("browse-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "Pe\xC3\xB1" "a notes.txt") << "notes";  // "Peña notes.txt" on disk
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // One column of `type` a value of `rows` gives; rows walked by a position.
  void AddColumn(GuiBrowse& browse, int type, const std::vector<Value>& values) {
    auto column = std::make_shared<GuiColumn>();
    column->type = type;
    column->setPresParam(colpp::kHeading, "T" + std::to_string(type));
    column->setPresParam(colpp::kWidth, 6);
    column->setPresParam(colpp::kRowHeight, kRowHeight);
    column->dataLink = Block([this, values] { return values.at(at_); });
    browse.addColumn(Value(column));
  }

  GuiBrowsePtr MakeBrowse(const GuiDialogPtr& dialog, int rows) {
    auto browse = std::make_shared<GuiBrowse>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{400, 160});
    browse->cursorMode = GuiBrowse::kCursorNone;
    browse->hScroll = browse->vScroll = false;
    browse->skipBlock = Value(NewBlock([this, rows](ValueList& args) {
      const long to = std::clamp<long>(at_ + args.at(0).intOr(0), 0, rows - 1);
      const long moved = to - at_;
      at_ = to;
      return Value(moved);
    }));
    browse->goTopBlock = Block([this] { at_ = 0; return Value(); });
    browse->goBottomBlock = Block([this, rows] { at_ = rows - 1; return Value(); });
    browse->phyPosBlock = Block([this] { return Value(at_ + 1); });
    EXPECT_TRUE(browse->create());
    return browse;
  }

  std::filesystem::path dir_;
  long at_ = 0;
};

// The pixels of a cell unlike the cell's own corner pixel: how many, and
// the rectangle around them.
struct Ink {
  int pixels = 0;
  QRect bounds;
};

Ink InkIn(const QImage& shot, const QRect& box) {
  const QRgb background = shot.pixel(box.left() + 1, box.top() + 1);
  Ink ink;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (shot.pixel(x, y) != background) {
        ++ink.pixels;
        ink.bounds |= QRect(x, y, 1, 1);
      }
  return ink;
}

TEST_F(ImageColumnTest, ImagesDrawCentredInTheirCellsAndValuesWithoutOneLeaveThemEmpty) {
  RunScenario([this] {
    const std::string icon = (dir_ / "disc.png").string();
    WriteDisc(icon, 40, Qt::red);  // larger than a row: drawn scaled down
    RegisterResource(kIconResource, icon);
    auto bitmap = std::make_shared<GuiBitmap>();
    WriteDisc((dir_ / "small.png").string(), 12, Qt::blue);
    ASSERT_TRUE(bitmap->loadFile((dir_ / "small.png").string()));
    // A program name: Windows-1252, other case, "\" between folders.
    const std::string notes = dir_.string() + "\\PE\xD1" "A NOTES.TXT";

    // Row 1 names an image in every column; row 2 is NIL; row 3 names none.
    auto dialog = testing::MakeDialog({440, 200});
    GuiBrowsePtr browse = MakeBrowse(dialog, 3);
    AddColumn(*browse, GuiColumn::kIcon, {kIconResource, Value(), 4199});
    AddColumn(*browse, GuiColumn::kBitmap, {Value(bitmap), Value(), "not a bitmap"});
    AddColumn(*browse, GuiColumn::kSystemIcon, {kSystemIconError, Value(), 1});
    AddColumn(*browse, GuiColumn::kFileIcon, {notes, Value(), (dir_ / "missing.txt").string()});
    AddColumn(*browse, GuiColumn::kSmallFileIcon, {dir_.string(), Value(), ""});
    dialog->show();
    PumpPending();

    const BrowseFrame frame = browse->lastFrame();
    ASSERT_EQ(5u, frame.columns.size());
    ASSERT_EQ(kRowHeight, frame.rowHeight);
    const QImage shot = CallOnQt([&] { return browse->widget()->grab().toImage(); });
    const QString png = QDir::current().absoluteFilePath("browse_image_columns.png");
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    for (const FrameColumn& column : frame.columns) {
      ASSERT_EQ(3u, column.cells.size());
      for (int row = 0; row < 3; ++row) {
        const QRect box(column.x, frame.headingHeight + row * frame.rowHeight, column.width, frame.rowHeight);
        const Ink ink = InkIn(shot, box);
        SCOPED_TRACE(column.heading.at(0) + " row " + std::to_string(row + 1));
        if (row == 0) {
          EXPECT_GT(ink.pixels, 20);
          EXPECT_GE(ink.bounds.height(), 8);
          EXPECT_LE(std::abs(ink.bounds.center().x() - box.center().x()), 3);
          EXPECT_LE(std::abs(ink.bounds.center().y() - box.center().y()), 3);
        } else {
          EXPECT_EQ(0, ink.pixels);
        }
      }
    }
    // The disc, larger than a row, was scaled down to fill its row's height.
    const FrameColumn& disc = frame.columns.at(0);
    const Ink red = InkIn(shot, QRect(disc.x, frame.headingHeight, disc.width, frame.rowHeight));
    EXPECT_GE(red.bounds.height(), kRowHeight - 2);
    EXPECT_EQ(QColor(Qt::red).rgb(), shot.pixel(red.bounds.center()));
    browse->destroy();
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
