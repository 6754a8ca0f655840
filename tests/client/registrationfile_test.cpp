/*
 * Checks the exact bytes of the registration file and the mail log. The first test fills a CLIENTS
 * table, reads it as rows, and derives both file name and records from them before comparing the
 * written file with a golden copy. Dates and times are constants, so the bytes repeat between
 * runs.
 */
#include "client/registrationfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/tablecatalogue.h"
#include "tests/client/datafolder.h"
#include "tests/support/golden.h"

namespace client {
namespace {

// Binary mode keeps CR LF as stored, which the byte comparisons need; a file that cannot be opened
// reads as "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const rt::Date kMade = rt::Date::fromYmd(2008, 12, 13);

class RegistrationFile : public testing::DataFolder {
 protected:
  // Opens a fresh CLIENTS table holding `clients`, each a list of field/value pairs.
  void OpenClients(const std::vector<std::vector<std::pair<std::string, std::string>>>& clients) {
    kpMakeDbf("Clients", path("CLIENTS.dbf"));
    ASSERT_TRUE(rt::DbUseArea(true, {}, path("CLIENTS.dbf"), "Clients", false));
    for (const auto& fields : clients) {
      ASSERT_TRUE(rt::DbAppend());
      // Fills the record just appended, finding fields by name, so pairs may come in any order.
      for (const auto& [name, value] : fields) rt::FieldPut(rt::FieldPos(name), rt::Value(value));
    }
  }
};

TEST_F(RegistrationFile, EveryClientInRecordOrderWrittenByteForByte) {
  // The higher F_FIN is stored first, so sorting by number would change the output.
  OpenClients({{{"F_FIN", "7654321"}, {"LEGALNAME", "Southern Trawl Ltd"}, {"ADDR1", "12 Wharf Rd, Port"},
                {"CONTACT", "Ann \"Skip\" Lee"}, {"PHONE", "03 555 0100"}, {"EMAIL", "ann@example.org"},
                {"SIGN", "A Lee"}},
               {{"F_FIN", "1234567"}, {"LEGALNAME", "Northern Catch Company"}, {"ADDR1", "1 Quay St"},
                {"ADDR2", "Harbour"}, {"GST", "12-345-678"}, {"AGENTFIN", "1111111"}}});
  const auto rows = ReadRegistrationRows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(RegistrationFileName(rows), "F7654321.ERG");

  const std::string file = path(*RegistrationFileName(rows));
  ASSERT_EQ(MakeEDTFile(file, RegistrationRecords(rows, kMade, "14:05:33")), "");
  const std::string text = ReadFile(file);
  EXPECT_GOLDEN(text, "client/F7654321.ERG");
  EXPECT_TRUE(text.starts_with("DHDR,VHCREG,1,13/12/2008,14:05:33,1.76\r\n"));
  // The comma in ADDR1 is dropped and CONTACT's double quotes become single, so neither upsets the
  // cells.
  EXPECT_NE(text.find(",12 Wharf Rd Port,,,,Ann 'Skip' Lee,"), std::string::npos) << text;
  // The trailer ends in 2, matching the two clients stored.
  EXPECT_TRUE(text.ends_with("\r\nDFTR,VHCREG,1,2\r\n"));
}

TEST_F(RegistrationFile, MailLogEntriesAreAppendedByteForByte) {
  ASSERT_TRUE(AppendMailLog(MailLogEntry(kMade, "14:05:33", "", "File was given to your email client to send.")));
  ASSERT_TRUE(AppendMailLog(MailLogEntry(kMade, "14:06:01", "/d/A1234567.ADT;/d/A7654321.ADT",
                                         "Files were given to your email client to send.")));
  ASSERT_TRUE(AppendMailLog(MailLogEntry(kMade, "14:07:00", "",
                                         "Mapi failed to find your email client.  Send Manually.  See help for "
                                         "instructions.")));
  // Had a later call replaced the log, the 14:05:33 entry would be gone.
  EXPECT_GOLDEN(ReadFile(path("MAPILog.txt")), "client/MAPILog.txt");
}

}  // namespace
}  // namespace client
