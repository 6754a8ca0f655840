#pragma once
// The data file A<FIN>.ADT sent to the trading service: a header, one detail
// record per stock, a footer of sums and a key record that ties the file to
// the client's password and to its content (scrambled, in hexadecimal).

#include <string>
#include <string_view>
#include <vector>

#include "client/clientchoice.h"
#include "client/recordfile.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

namespace client {

// One record of a client's stock table.
struct StockFigures {
  std::string stock;  // trimmed
  rt::Value ace, catchFigure, carry, tacAce;
};

// The stock codes that `stocks` hold more than once, each named once, in the
// order they first come. The trading service takes one line per stock: a
// table holding more (written by an older program) must be mended first.
std::vector<std::string> StocksHeldTwice(const std::vector<StockFigures>& stocks);

// The data file's records without the key record: DHDR (made at `made`,
// `time` hh:mm:ss), one DDET per stock in the given order, DFTR with the count
// and the four sums.
RecordList DataFileRecords(const ClientName& client, const std::vector<StockFigures>& stocks, rt::Date made,
                           const std::string& time);

// The text the key record's CRC is taken over: each record's field texts
// (unclean) each followed by CR LF, every record followed by ", ".
std::string CrcText(const RecordList& records);

// The key text: password without trailing blanks, then the sums of ACE,
// catch and carry and the CRC, all joined by "|".
std::string KeyText(std::string_view password, const RecordList& records, int64_t crc);

// Encode: writes the CRC text to ncd.txt in the current folder and returns the
// scrambled key text. `error` receives WriteFailure's message when ncd.txt
// cannot be written.
std::string Encode(std::string_view password, const RecordList& records, std::string& error);

// Each byte as two upper-case hexadecimal digits.
std::string Str2Hex(std::string_view text);
// The reverse of Str2Hex; upper-case digits only.
std::string Hex2Str(std::string_view hex);

// Adds the key record for `password` to `records` and writes the file `path`
// (earlier file kept as a backup). "" on success, else a message for the user.
std::string WriteDataFile(const std::string& path, RecordList records, std::string_view password);

}  // namespace client
