#pragma once
// KPCPRN3: the print engine. A printer opened by name on which a page is laid
// out as rows and columns measured in 0.1 mm from the printable area's
// lower-left corner, y up: the baseline of row r lies at
// nPgHt - (nTopMar + r * nRowHt), column k begins at (k - 1) * pitch + nLeftMar.
//
// Use: construct (the printer opens, lInitErr tells whether it did), create(),
// test lInitErr, startDoc(), draw with newPage() between pages, endDoc(),
// destroy(). An engine whose printer did not open has no drawing surface:
// every drawing and document method then does nothing.
//
// The methods are spread over files by topic: printengine.cpp (page model and
// document), printfonts.cpp, consoleoutput.cpp, textplacement.cpp,
// boxesframes.cpp, linesimages.cpp. An engine belongs to the thread that
// made it.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/print/guiprinter.h"

class kpcPrn3 : public rt::GuiPrinter {
 public:
  // Init: opens printer cPrinterName. When it cannot be opened lInitErr is
  // true and, with lShowErrMsg (true by default), the user is told
  // "Printer Not Initialized". lDev (false) is kept for the preview.
  explicit kpcPrn3(const rt::Value& cPrinterName, const rt::Value& lShowErrMsg = {}, const rt::Value& oOwner = {},
                   const rt::Value& lDev = {});
  std::string className() const override { return "kpcPrn3"; }

  double nPage = 1;                      // page number; newPage adds 1
  rt::Value nCodePage = rt::Value(1);    // code page of the fonts built later, when not empty
  std::shared_ptr<rt::GuiPresSpace> oPS;  // the printable area in 0.1 mm; null without a printer
  std::shared_ptr<rt::GuiFont> oFont;    // the current font
  bool lAscii = false;                   // output goes to the console-style text stream
  bool lInitErr = false;                 // the printer could not be opened
  std::array<double, 6> aSize{};         // paper w, h, printable left, bottom, right, top
  double nPt = 20.32;                    // general column pitch
  rt::Value lAutoPt;                     // Courier New font changes also set nPt
  double nTopMar = 0;
  double nLeftMar = 0;
  double nRowHt = 43;
  bool lDev = false;  // the caller's development flag, read by the preview
  double nPgWd = 0;   // printable width
  double nPgHt = 0;   // printable height
  double qRow = 0;    // console-style row
  std::string cBold = "off", cItal = "off", cUnder = "off";  // recorded only
  bool lDoc = false;  // a print job is open
  std::vector<std::pair<std::string, int>> aFills;  // {density name, area pattern}
  double nQpt = 25.41;   // console-style pitch
  double nLpt = 25.41;   // PrLn's pitch
  double nPtPos = 0;     // console-style x, from the left margin

  // Page model and document (printengine.cpp) ---------------------------

  // Builds the drawing surface on the printable area, the "12.Courier New"
  // font and the defaults. Without a printer: the defaults, no surface.
  virtual void create();
  // Destroys the printer device and clears the engine.
  virtual void destroy();
  // Starts a print job named cJobName. True when the job started.
  virtual bool startDoc(const rt::Value& cJobName = {});
  // Ends the print job. True when it ended well; a job that went to a PDF
  // file then tells the user the file's path.
  virtual bool endDoc();
  // Ends the page and begins the next; nPage + 1.
  virtual bool newPage();
  // "LAND" or "PORT" (any case) switches orientation when the other one is
  // in force; an open job is ended and started again.
  virtual void orient(const rt::Value& cFlag);
  // Each returns the value before; see the Parts of the engine's setters.
  double setLeftMar(const rt::Value& nVal = {});
  double setTopMar(const rt::Value& nHt = {});
  double setRowHt(const rt::Value& nHt = {});
  double setPt(const rt::Value& nVal = {}, const rt::Value& nQval = {}, const rt::Value& nLval = {});
  // True when the engine can draw (a printer was opened and create() ran).
  bool ready() const { return oPS != nullptr; }
  // Baseline of row r; left edge of column k at the general pitch.
  double Y(double r) const { return nPgHt - (nTopMar + r * nRowHt); }
  double X(double k) const { return (k - 1) * nPt + nLeftMar; }

  // Fonts (printfonts.cpp) ------------------------------------------------

  // Builds the font cCompName ("12.Courier New") and returns the one before
  // as a compound name that newFont takes back.
  std::string newFont(const rt::Value& cCompName = {});
  // Switch one attribute: "on" (any text beginning so, any case) or true
  // switches on, any other text or false off, NIL changes nothing.
  void setBold(const rt::Value& cMode);
  void setItal(const rt::Value& cMode);
  void setUnder(const rt::Value& cMode);
  // Courier New 7 (cond) or 10 (elite) points when on, else 12; pitches follow.
  void setCond(const rt::Value& cMode);
  void setElite(const rt::Value& cMode);
  // The code page of fonts built later; returns the one before.
  rt::Value setCodePage(const rt::Value& n = {});
  // The foreground colour (black for a non-number); returns the one before.
  rt::Value setColor(const rt::Value& nColor = {});

  // Console-style output (consoleoutput.cpp) --------------------------------

  // Next row at the left margin, then the values joined by blanks.
  void Q(const rt::ValueList& values = {});
  // The values joined by blanks where the last output stopped.
  void QQ(const rt::ValueList& values = {});
  double QRow() const;
  // 1 at the left margin; fractional after a pitch change.
  double QCol() const;
  void setQprc(const rt::Value& nR, const rt::Value& nC);

  // Text placement (textplacement.cpp) -----------------------------------

  void PrLn(double nRow, double nCol, const std::string& cText, const rt::Value& lBox = {},
            const rt::Value& cLineType = {});
  void PrPt(double nRow, double nCol, const std::string& cText, const rt::Value& nAngle = {},
            const rt::Value& lBox = {}, const rt::Value& cLineType = {});
  // cText centred between the left margin and the printable area's right edge.
  void PrCenter(double nRow, const std::string& cText, const rt::Value& lBox = {}, const rt::Value& cLineType = {});
  void PrPtColCtr(double nRow, double nLCol, double nRCol, const std::string& cText);
  // cText shortened from the right until it fits before column nRCol; draws
  // nothing when nRCol lies left of nLCol.
  void PrPtFit(double nRow, double nLCol, double nRCol, std::string cText);
  // A number text aligned on its right end within Len(cNumText) zero digits.
  void PrPtNum(double nRow, double nCol, const std::string& cNumText);
  // cText ending at the left edge of column nCol.
  void PrPtRjust(double nRow, double nCol, const std::string& cText);
  // The baseline direction of an angle of the 15-degree table, {50, 0} else.
  static std::array<double, 2> GetAnglePts(const rt::Value& nAngle);
  // A rectangle around cText drawn from (nX, nY): dotted when cLineType
  // begins with "D" (any case), else solid.
  void TextBox(double nX, double nY, const std::string& cText, const rt::Value& cLineType);
  // The width of cText in the current font.
  double TextWidth(const std::string& cText) const;

  // Boxes, frames and bars (boxesframes.cpp) -------------------------------

  void PrBox(double nRow, double nCol, double nRowHt, double nColWd, const rt::Value& cType = {},
             const rt::Value& xFillDens = {}, const rt::Value& xBorder = {}, const rt::Value& aCorners = {},
             const rt::Value& nXadj = {}, const rt::Value& nYadj = {});
  void PrFrame(double nRow, double nCol, double nRowHt, double nColWd, const rt::Value& nThk = {},
               const rt::Value& xFrDens = {}, const rt::Value& aFill = {}, const rt::Value& aShadow = {},
               const rt::Value& nCrad = {}, const rt::Value& nXadj = {}, const rt::Value& nYadj = {});
  void PrHbar(double nRow, double nCol, double nColWd, const rt::Value& nThk = {}, const rt::Value& xDens = {},
              const rt::Value& nXadj = {}, const rt::Value& nYadj = {});
  void PrVbar(double nRow, double nCol, double nRowHt, const rt::Value& nThk = {}, const rt::Value& xDens = {},
              const rt::Value& nXadj = {}, const rt::Value& nYadj = {});
  // Colour and pattern of later area fills; nDef is the grey used when xDens
  // gives none (17 when NIL).
  void setDens(const rt::Value& xDens, const rt::Value& nDef = {});

  // Lines and images (linesimages.cpp) ---------------------------------------

  void prHline(double nRow, double nCol, double nColWd, const rt::Value& xType = {}, const rt::Value& nXadj = {},
               const rt::Value& nYadj = {});
  void PrVline(double nRow, double nCol, double nRowHt, const rt::Value& xType = {}, const rt::Value& nXadj = {},
               const rt::Value& nYadj = {});
  // A BMP, GIF, JPG or PNG file scaled into the rectangle; other files and
  // files that will not load draw nothing.
  void PrImage(double nRow, double nCol, const std::string& cPathname, double nRowHt, double nColWd,
               const rt::Value& nColWdPt = {}, const rt::Value& nXadj = {}, const rt::Value& nYadj = {},
               const rt::Value& aSourceRect = {});

 protected:
  // The window the engine's messages stand over; NIL: none.
  virtual rt::Value messageOwner() const { return {}; }
  // The name of the job startDoc opened, kept for a restart of the job.
  std::string jobName_;
  // Builds a font of these attributes on oPS and makes it current.
  void useFont(const std::string& family, double size, bool bold, bool italic, bool underscore, bool codePage);
  // Sets the pitches for Courier New of `size` points (7, 10, 12).
  void courierPitch(double size);
  // Rebuilds the font with one style ('B', 'I', 'U') switched by cMode.
  void switchStyle(char style, const rt::Value& cMode);
  // Rebuilds the font as Courier New, onSize points when cMode is on, else 12.
  void switchCourier(double onSize, const rt::Value& cMode);
  // Console-style text drawn at (qRow, nPtPos).
  void PrQ(const std::string& cText);
  // The drawing surface of the printable area on this printer.
  void buildSurface();
  // A bar `width` x `height` (0.1 mm) filled in density xDens (17 when
  // NIL), its top-left corner at the top of row nRow, column nCol, moved
  // by nXadj and nYadj: PrHbar and PrVbar, which differ only by axis.
  void fillBar(double nRow, double nCol, double width, double height, const rt::Value& xDens,
               const rt::Value& nXadj, const rt::Value& nYadj);
};

using kpcPrn3Ptr = std::shared_ptr<kpcPrn3>;

// "on" in any case at the start of a text, or true: the engine's switches.
bool SwitchOn(const rt::Value& cMode);
