#pragma once
// Record and file locks that retry every half second for a number of seconds
// and, after a delay, show a countdown board of the seconds left. They take
// no notes and never end the program; a lock taken is the caller's to release.

#include <functional>
#include <string>

#include "runtime/core/value.h"

// Locks the current record of the current work area within nSeconds (5).
// The board (its offsets nRowAdj, nColAdj in rows and columns, or pixels in a
// pixel mode; colours aColor; owner oOwner; font cCompname "11.Arial") comes
// after nDelay (1) seconds of failed tries and says "Sorry, timed out" for a
// second when the time runs out. True when locked.
bool kpRlock(const rt::Value& nSeconds = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
             const rt::Value& aColor = {}, const rt::Value& oOwner = {}, const rt::Value& nDelay = {},
             const rt::Value& cCompname = {});
// The same for the whole table of the current work area.
bool kpFlock(const rt::Value& nSeconds = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
             const rt::Value& aColor = {}, const rt::Value& oOwner = {}, const rt::Value& nDelay = {},
             const rt::Value& cCompname = {});

namespace data {

// How the countdown board is to look.
struct BoardSpec {
  std::string title;
  double rowAdj = 0, colAdj = 0;  // rows and columns from its centred place
  rt::Value colors;               // {foreground, background}
  rt::Value owner;
  std::string font;
};

// What the locks need from outside; tests put in a fake clock and board.
struct CountdownServices {
  std::function<void(double seconds)> sleep;
  // Opens the board, 6 rows by 30 columns of four lines, centred on the
  // screen and moved by the spec's offsets, application-modal.
  std::function<void(const BoardSpec& spec)> openBoard;
  std::function<void(int line, const std::string& text)> setLine;
  std::function<void()> closeBoard;
};

// The services in force; putting others in returns the ones before. The
// board is the popups' billboard once UsePopupPrompts has run; none before.
CountdownServices CurrentCountdownServices();
CountdownServices SetCountdownServices(CountdownServices services);

}  // namespace data
