// The mail library driven through the DLL-call facility against a real SMTP
// server on loopback (smtp_peer.py).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/os/winapi/dllcall.h"
#include "tests/plugins/smtppeer.h"

namespace fs = std::filesystem;
using rt::Value;
using rt::os::CallDll;
using testing_support::FromHex;
using testing_support::kSmtpPassword;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using testing_support::SmtpPeer;

namespace {

// A loopback port nobody listens on.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    unsetenv("VARNHOLT_MAIL_PASSWORD");
    root_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(root_.empty());
    for (const char* sub : {"out", "home", "work"}) fs::create_directories(root_ / sub);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("VARNHOLT_MAIL_CONFIG", (root_ / "mail.conf").c_str(), 1);
    fs::current_path(root_ / "work");
    WriteBytes(root_ / "mail.password", std::string(kSmtpPassword) + "\n",
              fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    fs::current_path("/");
    fs::remove_all(root_);
  }

  // Starts the peer and points the settings at it.
  void StartServer(const std::vector<std::string>& extra = {}) {
    server_ = std::make_unique<SmtpPeer>(root_ / "out", extra);
    ASSERT_NE(server_->port(), 0);
    WriteSettings(server_->port());
  }

  void WriteSettings(int port, const std::string& server = "127.0.0.1") {
    WriteBytes(root_ / "mail.conf", testing_support::MailSettingsText(port, server));
  }

  int Send(const std::string& recipients, const std::string& attachments,
           const std::string& subject = "ACE Files", const std::string& text = "ACE files as attachments") {
    return CallDll("QmxMapi.Dll", "QmxMapiSendMail", {recipients, subject, text, attachments, 0});
  }

  std::vector<QJsonObject> Received() const { return server_->received(); }

  fs::path root_;
  std::unique_ptr<SmtpPeer> server_;
};

TEST_F(MailTest, MessageArrivesWithCopyRecipientAndByteExactAttachments) {
  StartServer();
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 13) & 0xFF);
  WriteBytes(root_ / "A1234567.ADT", binary);
  WriteBytes(root_ / "F1234567.ERG", "DHDR\r\nDFTR\r\n");
  WriteBytes(root_ / "Caf\xC3\xA9.txt", "");  // named in UTF-8 on disk, in Windows-1252 by the program
  const std::string attachments = (root_ / "A1234567.ADT").string() + ";" + (root_ / "F1234567.ERG").string() +
                                  ";" + root_.string() + "/Caf\xE9.txt";
  const std::string subject = "ACE Files \xE9t\xE9";  // Windows-1252 bytes
  const std::string text = "ACE files as attachments for 1234567: Caf\xE9 Ltd\r\nline two";

  const int dll = rt::os::LoadDll("QMXMAPI.DLL");
  ASSERT_NE(dll, 0);
  EXPECT_EQ(CallDll(dll, "QmxMapiIsInit", {}), 0);
  EXPECT_EQ(CallDll(dll, "QmxMapiInit", {}), 0);
  EXPECT_NE(CallDll(dll, "QmxMapiIsInit", {}), 0);
  EXPECT_EQ(CallDll(dll, "QmxMapiIsLoggedOn", {}), 0);
  EXPECT_EQ(CallDll(dll, "QmxMapiLogon", {}), 0);
  EXPECT_NE(CallDll(dll, "QmxMapiIsLoggedOn", {}), 0);
  EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test;CC:copy@agents.test", subject, text, attachments, 0}),
            0);
  rt::os::UnloadDll(dll);

  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  const QJsonObject& m = received[0];
  EXPECT_EQ(m["mail_from"].toString(), "agent@agents.test");
  EXPECT_EQ(m["rcpt_tos"].toArray(), (QJsonArray{"box@trelvik.test", "copy@agents.test"}));
  EXPECT_EQ(m["to"].toString(), "box@trelvik.test");
  EXPECT_EQ(m["cc"].toString(), "copy@agents.test");
  EXPECT_EQ(FromHex(m["subject_hex"]), subject);
  EXPECT_EQ(FromHex(m["text_hex"]), text);
  const QJsonArray files = m["attachments"].toArray();
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0].toObject()["name"].toString(), "A1234567.ADT");
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), binary);
  EXPECT_EQ(files[1].toObject()["name"].toString(), "F1234567.ERG");
  EXPECT_EQ(FromHex(files[1].toObject()["data_hex"]), "DHDR\r\nDFTR\r\n");
  EXPECT_EQ(files[2].toObject()["name"].toString(), QString::fromUtf8("Caf\xC3\xA9.txt"));
  EXPECT_EQ(FromHex(files[2].toObject()["data_hex"]), "");
}

TEST_F(MailTest, SubjectAndTextCannotAddHeadersOrRecipients) {
  StartServer();
  const std::string subject = "ACE Files\r\nBcc: evil@elsewhere.test\r\nX-Long: " + std::string(120, 'x');
  const std::string text = "line\r\n.\r\nRCPT TO:<evil@elsewhere.test>\r\n";
  EXPECT_EQ(Send("box@trelvik.test", "", subject, text), 0);
  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["rcpt_tos"].toArray(), QJsonArray{"box@trelvik.test"});
  EXPECT_EQ(FromHex(received[0]["subject_hex"]), subject);
  EXPECT_EQ(FromHex(received[0]["text_hex"]), text);
}

TEST_F(MailTest, RefusalsGiveTheirSimpleMapiCodes) {
  StartServer({"--refuse", "nobody@trelvik.test"});
  WriteBytes(root_ / "A1.ADT", "data");
  const std::string good = "box@trelvik.test;CC:copy@agents.test";
  struct Case {
    const char* what;
    std::string recipients;
    std::string attachments;
    int code;
  };
  const Case cases[] = {
      {"server refuses the copy recipient", "box@trelvik.test;CC:nobody@trelvik.test", "", 14},
      {"missing attachment", good, (root_ / "A1.ADT").string() + ";" + (root_ / "A2.ADT").string(), 11},
      {"recipient that would end the command", "box@trelvik.test\r\nRSET", "", 14},
      {"no recipient at all", " ; ", "", 14},
      {"a prefix that is not the copy prefix", "box@trelvik.test;BCC:copy@agents.test", "", 14},
      {"a display name", "Box <box@trelvik.test>", "", 14},
      {"two mailboxes in one", "box@trelvik.test,copy@agents.test", "", 14},
      {"no mailbox before the domain", "@trelvik.test", "", 14},
      {"two at signs", "box@copy@trelvik.test", "", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.recipients, c.attachments), c.code) << c.what;

  WriteBytes(root_ / "mail.password", "wrong\n", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Send(good, ""), 3) << "refused login";
  EXPECT_TRUE(Received().empty());

  WriteSettings(ClosedPort());
  EXPECT_EQ(Send(good, ""), 2) << "unreachable server";
}

TEST_F(MailTest, TheCopyPrefixIsReadInAnyCase) {
  StartServer();
  EXPECT_EQ(Send("box@trelvik.test;cc:one@agents.test; Cc: two@agents.test;cC:three@agents.test", ""), 0);
  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["to"].toString(), "box@trelvik.test");
  EXPECT_EQ(received[0]["cc"].toString(), "one@agents.test, two@agents.test, three@agents.test");
  EXPECT_EQ(received[0]["rcpt_tos"].toArray(),
            (QJsonArray{"box@trelvik.test", "one@agents.test", "two@agents.test", "three@agents.test"}));
}

TEST_F(MailTest, PasswordMustBePrivateOrComeFromTheEnvironment) {
  StartServer();
  fs::permissions(root_ / "mail.password", fs::perms(0640));
  EXPECT_EQ(CallDll("QmxMapi.Dll", "QmxMapiLogon", {}), 3);
  EXPECT_EQ(Send("box@trelvik.test", ""), 3);
  EXPECT_TRUE(Received().empty());

  fs::remove(root_ / "mail.password");
  setenv("VARNHOLT_MAIL_PASSWORD", kSmtpPassword, 1);
  EXPECT_EQ(Send("box@trelvik.test", ""), 0);
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(MailTest, PasswordNeverCrossesTheNetworkInTheClearOrLandsInAFile) {
  WriteSettings(25, "mail.example.test");  // refused before any connection is tried
  EXPECT_EQ(Send("box@trelvik.test", ""), 3);

  StartServer();
  EXPECT_EQ(Send("box@trelvik.test", ""), 0);
  EXPECT_EQ(Send("nobody", ""), 14);
  WriteSettings(ClosedPort());
  EXPECT_EQ(Send("box@trelvik.test", ""), 2);

  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(FromHex(Received()[0]["raw_hex"]).find(kSmtpPassword), std::string::npos);
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (!e.is_regular_file() || e.path() == root_ / "mail.password" || e.path().parent_path() == root_ / "out") {
      continue;
    }
    EXPECT_EQ(ReadBytes(e.path()).find(kSmtpPassword), std::string::npos) << e.path();
  }
}

TEST_F(MailTest, EntryPointsTheProgramNeverCallsAreNotSupported) {
  for (const char* entry : {"QmxMapiDeInit", "QmxMapiLogoff", "QmxMapiPostMail", "InboxOpen", "InboxClose",
                            "InboxGoTop", "InboxSkip", "AskFlag", "AskBufferSize", "StuffBuffer", "CountRecipients",
                            "CountAttachments", "SaveAttachments", "MarkAsRead"}) {
    EXPECT_EQ(CallDll("QmxMapi.Dll", entry, {}), 26) << entry;
  }
}

}  // namespace
