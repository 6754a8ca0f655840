/*
 * Builds the records of a client's data file, derives a key from the password and those records,
 * and writes them out together. Control runs from DataFileRecords, whose last record is the
 * footer, to WriteDataFile, which has Encode make the key, turns it into hexadecimal and adds it
 * as one more record. The key is taken before that record joins the list, so it covers the other
 * records alone.
 */
#include "client/datafile.h"

#include <map>

#include "library/util/scrambler.h"
#include "library/util/valuetext.h"
#include "runtime/core/array.h"
#include "runtime/core/crc32.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"

namespace client {

namespace {

constexpr char kAppCode[] = "ACECC";
constexpr char kVersion[] = "1.76";
constexpr char kBalanceYearEnd[] = "30/09/2009";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Footer fields: tag, code, document, count, then the four sums.
constexpr size_t kFooterAce = 4, kFooterCatch = 5, kFooterCarry = 6;

rt::Value Whole(double n) { return rt::Value::number(n, 0); }

// A value that is not a number gives the text of a zero.
std::string Digits(const rt::Value& n) { return rt::NumText(n.isNumber() ? n.numberParts() : rt::Number{0, 0}); }

// A character outside kHexDigits counts as 0, lower-case letters included, so 'F' gives 15 but 'f'
// gives 0.
int HexValue(char c) {
  for (int i = 0; i < 16; ++i)
    if (kHexDigits[i] == c) return i;
  return 0;
}

}  // namespace

std::vector<std::string> StocksHeldTwice(const std::vector<StockFigures>& stocks) {
  std::map<std::string, int> count;
  std::vector<std::string> twice;
  // A code is added just as its count reaches 2, so a third line for it does not name it again.
  for (const StockFigures& s : stocks)
    if (++count[s.stock] == 2) twice.push_back(s.stock);
  return twice;
}

RecordList DataFileRecords(const ClientName& client, const std::vector<StockFigures>& stocks, rt::Date made,
                           const std::string& time) {
  RecordList records;
  records.push_back({"DHDR", kAppCode, 1, client.fin, client.legalName, LongDate(made), time, kVersion,
                     kBalanceYearEnd});
  double ace = 0, catchSum = 0, carry = 0, tacAce = 0;
  int line = 0;
  for (const auto& s : stocks) {
    // A figure that is not a number adds nothing to its sum, though the detail record below still
    // carries the value itself.
    ace += s.ace.numOr(0);
    catchSum += s.catchFigure.numOr(0);
    carry += s.carry.numOr(0);
    tacAce += s.tacAce.numOr(0);
    records.push_back({"DDET", kAppCode, 1, ++line, s.stock, s.ace, s.catchFigure, s.carry, s.tacAce});
  }
  records.push_back({"DFTR", kAppCode, 1, line, Whole(ace), Whole(catchSum), Whole(carry), Whole(tacAce)});
  return records;
}

std::string CrcText(const RecordList& records) {
  rt::ValueList rows;
  for (const auto& record : records) rows.emplace_back(rt::NewArray(record));
  return ToText(rt::Value(rt::NewArray(std::move(rows))));
}

std::string KeyText(std::string_view password, const RecordList& records, int64_t crc) {
  // The footer must be the last record here, so the key record may join the list only after this
  // call.
  const OutputRecord& footer = records.back();
  return rt::Trim(password) + "|" + Digits(footer[kFooterAce]) + "|" + Digits(footer[kFooterCatch]) + "|" +
         Digits(footer[kFooterCarry]) + "|" + std::to_string(crc);
}

std::string Encode(std::string_view password, const RecordList& records, std::string& error) {
  const std::string crcText = CrcText(records);
  if (!rt::os::WriteFileAtomic("ncd.txt", crcText)) error = WriteFailure("ncd.txt");
  return kpEnc(KeyText(password, records, rt::COM_CRC(crcText)));
}

std::string Str2Hex(std::string_view text) {
  std::string hex;
  hex.reserve(text.size() * 2);
  // Read as unsigned so that a byte above 127 cannot give a negative index: 171 gives 171 / 16 =
  // 10, 'A', and 171 % 16 = 11, 'B'.
  for (unsigned char c : text) {
    hex += kHexDigits[c / 16];
    hex += kHexDigits[c % 16];
  }
  return hex;
}

std::string Hex2Str(std::string_view hex) {
  std::string text;
  // An odd last digit is dropped: "4A5" gives the one byte 4 * 16 + 10 = 74.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    text += static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1]));
  return text;
}

std::string WriteDataFile(const std::string& path, RecordList records, std::string_view password) {
  std::string error;
  const std::string key = Str2Hex(Encode(password, records, error));
  // Stops before MakeEDTFile, so nothing is written to the path when ncd.txt failed.
  if (!error.empty()) return error;
  records.push_back({"DKEY", kAppCode, 1, key});
  return MakeEDTFile(path, records);
}

}  // namespace client
