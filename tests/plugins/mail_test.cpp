// The mail library driven through the DLL-call facility against a real SMTP
// server on loopback (smtp_peer.py); the submission also directly, to reach
// that server under other names.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugins/qmxmapi/mailsettings.h"
#include "plugins/qmxmapi/mapicodes.h"
#include "plugins/qmxmapi/mimemessage.h"
#include "plugins/qmxmapi/smtpsender.h"
#include "runtime/os/programrun.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/plugins/smtppeer.h"
#include "tests/support/await.h"

namespace fs = std::filesystem;
using rt::Value;
using rt::os::CallDll;
using rt::os::DllArg;
using testing_support::ClosedPort;
using testing_support::FromHex;
using testing_support::kSmtpPassword;
using testing_support::MakeCertificate;
using testing_support::StartTlsOptions;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using testing_support::SmtpPeer;

namespace {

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

// The program's texts and file names are Windows-1252; they leave the mail
// library in UTF-8 and say so, so that any mail reader shows their letters.
// The attachment keeps its bytes.
TEST_F(MailTest, AccentedNamesAndTextsLeaveInUtf8AndAttachmentsKeepTheirBytes) {
  StartServer();
  const std::string data = "DHDR,ACECC,1,1234567,Pe\xF1" "a Caf\xE9\r\n";  // as the data file holds it
  fs::create_directories(root_ / "A\xC3\xB1o");
  WriteBytes(root_ / "A\xC3\xB1o" / "Pe\xC3\xB1" "a Caf\xC3\xA9.ADT", data);
  // 44 bytes in UTF-8 before the first "ñ": an encoded word of 45 would cut it in two.
  const std::string subject = "ACE Files Pe\xF1" "a Caf\xE9" + std::string(23, 'x') + "\xF1\xF1\xF1";
  const std::string text = "For Pe\xF1" "a Caf\xE9";
  ASSERT_EQ(Send("box@trelvik.test", root_.string() + "/A\xF1o/Pe\xF1" "a Caf\xE9.ADT", subject, text), 0);

  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(FromHex(received[0]["subject_hex"]), subject);
  EXPECT_EQ(FromHex(received[0]["text_hex"]), text);
  const QJsonArray files = received[0]["attachments"].toArray();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].toObject()["name"].toString(), QString::fromUtf8("Pe\xC3\xB1" "a Caf\xC3\xA9.ADT"));
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), data);
  const std::string raw = FromHex(received[0]["raw_hex"]);
  for (const char* label : {"filename*=UTF-8''Pe%C3%B1a%20Caf%C3%A9.ADT", "charset=UTF-8", "=?UTF-8?B?"})
    EXPECT_NE(raw.find(label), std::string::npos) << label;
  EXPECT_EQ(raw.find("windows-1252"), std::string::npos);
  // Each encoded word holds whole characters, none cut in two.
  for (size_t at = raw.find("=?UTF-8?B?"); at != std::string::npos; at = raw.find("=?UTF-8?B?", at + 1)) {
    const size_t from = at + 10;
    const QByteArray word = QByteArray::fromBase64(QByteArray::fromStdString(raw.substr(from, raw.find("?=", from) - from)));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(word);
    EXPECT_FALSE(utf8.hasError()) << word.toHex().toStdString();
  }
}

// Only a link at a file's own name is refused: a data folder reached
// through a linked folder sends as ever.
TEST_F(MailTest, AFileInAFolderReachedThroughALinkIsSent) {
  StartServer();
  fs::create_directories(root_ / "data");
  WriteBytes(root_ / "data" / "A1234567.ADT", "data");
  fs::create_directory_symlink(root_ / "data", root_ / "linked");
  ASSERT_EQ(Send("box@trelvik.test", (root_ / "linked" / "A1234567.ADT").string()), 0);
  const auto received = Received();
  ASSERT_EQ(received.size(), 1u);
  const QJsonArray files = received[0]["attachments"].toArray();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].toObject()["name"].toString(), "A1234567.ADT");
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), "data");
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

// The problem the library gives after its last failure, read through the
// loaded library `dll`.
std::string LastProblem(int dll) {
  Value buffer(std::string(400, ' '));
  const int32_t length = CallDll(dll, "QmxMapiLastProblem", {DllArg::Ref(buffer)});
  return buffer.text().substr(0, std::min<size_t>(static_cast<size_t>(length), buffer.text().size()));
}

// Each refusal gives its Simple MAPI code and says what was refused.
TEST_F(MailTest, RefusalsGiveTheirSimpleMapiCodes) {
  StartServer({"--refuse", "nobody@trelvik.test"});
  WriteBytes(root_ / "A1.ADT", "data");
  fs::create_directories(root_ / "A3.ADT");
  // What another user of the shared data folder may put at a file's name:
  // a link to this user's private file or to nothing, a pipe (never waited on).
  WriteBytes(root_ / "home" / "notes.txt", "private notes", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(root_ / "home" / "notes.txt", root_ / "A1234567.ADT");
  fs::create_symlink(root_ / "home" / "none.txt", root_ / "F1234567.ERG");
  ASSERT_EQ(mkfifo((root_ / "A7654321.ADT").c_str(), 0600), 0);
  const auto linkRefused = [&](const char* name) {
    return "The file " + (root_ / name).string() +
           " to attach is a symbolic link, and the program sends no file through one: nothing was sent.";
  };
  const std::string good = "box@trelvik.test;CC:copy@agents.test";
  const std::string server = "The mail server 127.0.0.1:" + std::to_string(server_->port());
  const auto notPlain = [](const std::string& recipient) {
    return "The recipient \"" + recipient + "\" is not a plain mail address: nothing was sent.";
  };
  struct Case {
    const char* what;
    std::string recipients;
    std::string attachments;
    int code;
    std::string problem;
  };
  const Case cases[] = {
      {"server refuses the copy recipient", "box@trelvik.test;CC:nobody@trelvik.test", "", 14,
       server + " refused the recipient nobody@trelvik.test: 550 (the mailbox is not available). Nothing was sent."},
      {"missing attachment", good, (root_ / "A1.ADT").string() + ";" + (root_ / "A2.ADT").string(), 11,
       "The file " + (root_ / "A2.ADT").string() +
           " to attach cannot be found: No such file or directory: nothing was sent."},
      {"a folder to attach", good, (root_ / "A3.ADT").string(), 12,
       "The file " + (root_ / "A3.ADT").string() + " to attach is no plain file: nothing was sent."},
      {"a link to a private file elsewhere", good, (root_ / "A1.ADT").string() + ";" + (root_ / "A1234567.ADT").string(),
       12, linkRefused("A1234567.ADT")},
      {"a dangling link", good, (root_ / "F1234567.ERG").string(), 12, linkRefused("F1234567.ERG")},
      {"a pipe", good, (root_ / "A7654321.ADT").string(), 12,
       "The file " + (root_ / "A7654321.ADT").string() + " to attach is no plain file: nothing was sent."},
      {"recipient that would end the command", "box@trelvik.test\r\nRSET", "", 14,
       notPlain("box@trelvik.test\r\nRSET")},
      {"no recipient at all", " ; ", "", 14, "The mail names no recipient: nothing was sent."},
      {"a prefix that is not the copy prefix", "box@trelvik.test;BCC:copy@agents.test", "", 14,
       notPlain("BCC:copy@agents.test")},
      {"a display name", "Box <box@trelvik.test>", "", 14, notPlain("Box <box@trelvik.test>")},
      {"two mailboxes in one", "box@trelvik.test,copy@agents.test", "", 14,
       notPlain("box@trelvik.test,copy@agents.test")},
      {"no mailbox before the domain", "@trelvik.test", "", 14, notPlain("@trelvik.test")},
      {"two at signs", "box@copy@trelvik.test", "", 14, notPlain("box@copy@trelvik.test")},
  };
  const int dll = rt::os::LoadDll("QMXMAPI.DLL");
  ASSERT_NE(dll, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {c.recipients, "ACE Files", "text", c.attachments, 0}), c.code)
        << c.what;
    EXPECT_EQ(LastProblem(dll), c.problem) << c.what;
  }
  rt::os::UnloadDll(dll);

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
  StartServer();
  // 0.0.0.0 is not this machine's loopback, so the login is refused before
  // any connection; Linux would route a connection to it to loopback, so
  // even a broken check sends nothing off this machine.
  WriteSettings(server_->port(), "0.0.0.0");
  EXPECT_EQ(Send("box@trelvik.test", ""), 3);
  EXPECT_TRUE(Received().empty());

  WriteSettings(server_->port());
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


// A FIFO would hold the logon until someone writes to it, a large file
// until it is read; neither is read. Every refusal says why.
TEST_F(MailTest, APasswordFileThatIsNoSmallPrivateRegularFileIsRefusedWithItsReason) {
  StartServer();
  const fs::path file = root_ / "mail.password";
  const std::string good = std::string(kSmtpPassword) + "\n";
  const auto privateFile = [&](const std::string& bytes) {
    fs::remove_all(file);
    WriteBytes(file, bytes, fs::perms::owner_read | fs::perms::owner_write);
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string problem;  // after "The mail password file <path> "; empty: the logon succeeds
  };
  const Case cases[] = {
      {"a FIFO", [&] { fs::remove_all(file), mkfifo(file.c_str(), 0600); }, "is not a regular file."},
      {"a folder", [&] { fs::remove_all(file), fs::create_directory(file); }, "is not a regular file."},
      {"4097 bytes", [&] { privateFile(good + std::string(4097 - good.size(), 'x')); },
       "holds more than 4096 bytes: it must hold the password alone."},
      {"4096 bytes", [&] { privateFile(good + std::string(4096 - good.size(), 'x')); }, ""},
      {"open to the group", [&] { privateFile(good), fs::permissions(file, fs::perms(0640)); },
       "must belong to you and be readable by you only (chmod 600)."},
      {"readable by all", [&] { privateFile(good), fs::permissions(file, fs::perms(0604)); },
       "must belong to you and be readable by you only (chmod 600)."},
      {"writable by all", [&] { privateFile(good), fs::permissions(file, fs::perms(0602)); },
       "must belong to you and be readable by you only (chmod 600)."},
      {"a link to a private file",
       [&] { privateFile(good), fs::rename(file, root_ / "real"), fs::create_symlink(root_ / "real", file); },
       "cannot be read: Too many levels of symbolic links."},
      {"missing", [&] { fs::remove_all(file); }, "cannot be read: No such file or directory."},
  };
  const int dll = rt::os::LoadDll("QmxMapi.Dll");
  ASSERT_NE(dll, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    auto logon = std::async(std::launch::async, [dll] { return CallDll(dll, "QmxMapiLogon", {}); });
    if (logon.wait_for(rt::testing::kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "the logon waits on the file";
      close(open(file.c_str(), O_WRONLY | O_NONBLOCK));  // a writer comes and goes: the open waits no more
    }
    EXPECT_EQ(logon.get(), c.problem.empty() ? 0 : 3);
    EXPECT_EQ(LastProblem(dll), c.problem.empty() ? "" : "The mail password file " + file.string() + " " + c.problem);
  }
  rt::os::UnloadDll(dll);
}

// The box shows why: the refused login's reply code and what it means, never
// the server's words, which may repeat the login in any form or part of one;
// or the STARTTLS the settings ask for and the server lacks.
TEST_F(MailTest, ARefusedLoginAndAServerWithoutStartTlsSayWhy) {
  const std::string wrong = "Wr0ng-Pw!x";
  const std::string refused =
      "The mail server refused the login as agent: 535 (the user name or password was not accepted)";
  struct Case {
    const char* what;
    std::vector<std::string> peerOptions;
    std::string tls;
    std::string password;
    int code;
    std::string problem;  // "<port>" and "<settings>" stand for the peer's port and mail.conf
  };
  const Case cases[] = {
      {"a wrong password", {}, "none", wrong, 3, refused},
      {"a wrong password the reply repeats", {"--echo-refused-login"}, "none", wrong, 3, refused},
      {"a wrong password the reply repeats as the PLAIN login sent it", {"--echo-refused-login", "plain-base64"},
       "none", wrong, 3, refused},
      {"a wrong password the reply repeats as PLAIN sent it, without its padding",
       {"--echo-refused-login", "plain-base64-unpadded"}, "none", wrong, 3, refused},
      {"a wrong password the reply repeats as PLAIN sent it, split over two lines",
       {"--echo-refused-login", "plain-base64-split"}, "none", wrong, 3, refused},
      {"a wrong password the reply repeats in base64 alone after a PLAIN login",
       {"--echo-refused-login", "password-base64"}, "none", wrong, 3, refused},
      {"a wrong password over LOGIN", {"--auth-mechanism", "LOGIN"}, "none", wrong, 3, refused},
      {"a wrong password the reply repeats as LOGIN sent it",
       {"--auth-mechanism", "LOGIN", "--echo-refused-login", "password-base64"}, "none", wrong, 3, refused},
      {"no STARTTLS", {}, "starttls", kSmtpPassword, 2,
       "The mail server 127.0.0.1:<port> offers no STARTTLS, which tls = starttls in <settings> requires: "
       "nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
    server_ = std::make_unique<SmtpPeer>(root_ / "out", c.peerOptions);
    ASSERT_NE(server_->port(), 0);
    WriteBytes(root_ / "mail.conf", testing_support::MailSettingsText(server_->port(), "127.0.0.1", c.tls));
    WriteBytes(root_ / "mail.password", c.password + "\n", fs::perms::owner_read | fs::perms::owner_write);
    const int dll = rt::os::LoadDll("QmxMapi.Dll");
    ASSERT_NE(dll, 0);
    EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test", "ACE Files", "text", "", 0}), c.code);
    std::string problem = c.problem;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<port>", std::to_string(server_->port())},
                                      {"<settings>", (root_ / "mail.conf").string()}}) {
      if (const size_t at = problem.find(mark); at != std::string::npos) problem.replace(at, mark.size(), value);
    }
    EXPECT_EQ(LastProblem(dll), problem);
    rt::os::UnloadDll(dll);
    EXPECT_TRUE(Received().empty());
  }
}

TEST_F(MailTest, OnlyTheCertificatesOfTheCaFileAreTrusted) {
  const fs::path server = root_ / "server";
  const fs::path other = root_ / "other";
  const fs::path misnamed = root_ / "misnamed";
  ASSERT_TRUE(MakeCertificate(server, "IP:127.0.0.1"));
  ASSERT_TRUE(MakeCertificate(other, "IP:127.0.0.1"));
  ASSERT_TRUE(MakeCertificate(misnamed, "DNS:mail.elsewhere.test"));
  struct Case {
    const char* what;
    fs::path served;
    std::string caFile;  // the setting's text; empty: none
    int code;
  };
  const Case cases[] = {
      {"the system's certificates only", server, "", 2},
      {"another certificate", server, (other.string() + ".pem"), 2},
      {"a file that is not there", server, "absent.pem", 2},
      {"the server's certificate for another name", misnamed, "misnamed.pem", 2},
      {"the server's certificate, beside mail.conf", server, "server.pem", 0},
  };
  for (const Case& c : cases) {
    server_ = std::make_unique<SmtpPeer>(root_ / "out", StartTlsOptions(c.served));
    ASSERT_NE(server_->port(), 0);
    std::string settings = testing_support::MailSettingsText(server_->port(), "127.0.0.1", "starttls");
    if (!c.caFile.empty()) settings += "ca_file = " + c.caFile + "\n";
    WriteBytes(root_ / "mail.conf", settings);
    const int dll = rt::os::LoadDll("QmxMapi.Dll");
    ASSERT_NE(dll, 0);
    EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test", "ACE Files", "text", "", 0}), c.code) << c.what;
    const std::string problem = LastProblem(dll);
    rt::os::UnloadDll(dll);
    if (c.code == 0) {
      EXPECT_EQ(problem, "") << c.what;
      EXPECT_EQ(Received().size(), 1u) << c.what;
    } else {
      EXPECT_EQ(problem.rfind("The mail server's certificate could not be verified: ", 0), 0u)
          << c.what << ": " << problem;
      EXPECT_TRUE(Received().empty()) << c.what;
    }
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
  }
}

TEST_F(MailTest, ALoginWithoutTlsGoesToThisMachineByItsAddressNotItsName) {
  StartServer();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const qmx::MailSettings settings = [] {
    qmx::MailSettings s;
    s.tls = qmx::TlsMode::None;
    s.user = testing_support::kSmtpUser;
    s.from = "agent@agents.test";
    return s;
  }();
  qmx::MailMessage message;
  message.from = settings.from;
  message.to = {"box@trelvik.test"};
  const std::string port = std::to_string(server_->port());
  struct Case {
    const char* name;
    const char* address;
    int32_t code;
    std::string problem;
  };
  const Case cases[] = {
      {"mail.agents.test", "127.0.0.1", qmx::kSuccess, ""},
      {"127.0.0.1.mail.example", "0.0.0.0", qmx::kLoginFailure, qmx::kClearLoginRefused},
  };
  size_t arrived = 0;
  for (const Case& c : cases) {
    qmx::MailSettings named = settings;
    named.server = c.name;
    named.port = server_->port();
    const qmx::Submission sent = qmx::SubmitMail(named, kSmtpPassword, message.to, qmx::BuildMime(message),
                                                 {{std::string(c.name) + ":" + port + ":" + c.address}});
    EXPECT_EQ(sent.code, c.code) << c.name;
    EXPECT_EQ(sent.problem, c.problem) << c.name;
    if (c.code == qmx::kSuccess) ++arrived;
    EXPECT_EQ(Received().size(), arrived) << c.name;
  }
}

// A loopback port whose listener takes no more connections: its queue of
// one is full, so the system answers no further connection (as a server
// behind a firewall that drops them).
class FullQueue {
 public:
  FullQueue() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        connect(filler_, reinterpret_cast<sockaddr*>(&address), size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~FullQueue() {
    close(filler_);
    close(listener_);
  }
  FullQueue(const FullQueue&) = delete;
  FullQueue& operator=(const FullQueue&) = delete;

  int port() const { return port_; }  // 0 when it could not be made

 private:
  int listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port_ = 0;
};

// What the stalling peer (--act stall) heard from the client after it
// stalled, and how long after QUIT the client closed the connection; read
// once the client has closed it.
struct AfterTheStall {
  std::vector<std::string> heard;
  std::optional<int> closedMsAfterQuit;
};

std::optional<AfterTheStall> ReadAfterTheStall(const fs::path& out) {
  const fs::path file = out / "closed.json";
  if (!rt::testing::AwaitTrue([&] { return fs::exists(file); })) return std::nullopt;
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(file))).object();
  AfterTheStall after;
  for (const QJsonValue& line : record["heard"].toArray()) after.heard.push_back(line.toString().toStdString());
  if (record["closed_ms_after_quit"].isDouble()) after.closedMsAfterQuit = record["closed_ms_after_quit"].toInt();
  return after;
}

// A server that cannot take the mail is named with what failed, in words an
// agent understands, and given up on within the waits given (short here).
// An answer that did not come in time ends the connection at once: the
// client says QUIT but waits for no answer to it, which would not come
// either. A server that stops answering once it has the whole message may
// hold the mail: the text says so. Each case has a server of its own, and
// all run at once.
TEST_F(MailTest, AServerThatCannotTakeTheMailSaysWhatFailed) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string name = "smtp.example.co.nz";
  constexpr long kAnswerSeconds = 2;
  enum class Listener { kNobody, kFullQueue, kPeer };
  struct Case {
    const char* what;
    Listener listener;
    std::vector<std::string> peerOptions;
    qmx::TlsMode tls;
    bool login;
    std::string problem;  // after "The mail server smtp.example.co.nz:<port> "
    bool quitUnanswered = false;  // the peer stalls and tells how the client ended
    bool perhapsTaken = false;    // the whole message went: the server may hold it
  };
  // The peer's refusal of the connection, `length` characters long.
  const auto refusal = [](size_t length) { return "554 5.3.2 No mail service h?re; " + std::string(length - 32, 'x'); };
  const std::vector<std::string> refuseIn200 = {"--act", "refuse", "--refusal-length", "200"};
  const std::vector<std::string> refuseIn201 = {"--act", "refuse", "--refusal-length", "201"};
  const std::string timedOut = ": no answer came in time.";
  const std::string wholeMessage = "stopped answering once it had the whole message: ";
  const std::string perhapsSent =
      " The mail may or may not have been sent: check that it arrived before sending it again.";
  const fs::path certificate = root_ / "server";
  ASSERT_TRUE(MakeCertificate(certificate, "DNS:" + name));
  const auto withTls = [&](std::vector<std::string> options) {
    for (const std::string& option : StartTlsOptions(certificate)) options.push_back(option);
    return options;
  };
  const std::vector<std::string> silentAfterMessage = {"--act", "stall", "--stall-at", "message"};
  const std::vector<std::string> hangUpAfterMessage = {"--act", "stall", "--stall-at", "message", "--hang-up"};
  const Case cases[] = {
      {"nothing listens", Listener::kNobody, {}, qmx::TlsMode::None, true,
       "could not be reached: connection refused."},
      {"it takes no more connections", Listener::kFullQueue, {}, qmx::TlsMode::None, true,
       "could not be reached: no answer came in time."},
      {"it refuses the connection at length", Listener::kPeer, {"--act", "refuse"}, qmx::TlsMode::None, true,
       "refused the connection: " + refusal(298).substr(0, 200) + "..."},
      {"it refuses the connection in 200 characters", Listener::kPeer, refuseIn200, qmx::TlsMode::None, true,
       "refused the connection: " + refusal(200)},
      {"it refuses the connection in 201 characters", Listener::kPeer, refuseIn201, qmx::TlsMode::None, true,
       "refused the connection: " + refusal(200) + "..."},
      {"it hangs up at once", Listener::kPeer, {"--act", "hang-up"}, qmx::TlsMode::None, true,
       "closed the connection without a greeting."},
      {"it never greets", Listener::kPeer, {"--act", "silent"}, qmx::TlsMode::None, true,
       "took the connection but sent no greeting in time."},
      {"it drops the connection after STARTTLS", Listener::kPeer, {"--act", "drop-after-starttls"},
       qmx::TlsMode::StartTls, true, "stopped answering after STARTTLS: it closed the connection."},
      {"it stalls at the login", Listener::kPeer, {"--act", "stall"}, qmx::TlsMode::None, true,
       "stopped answering after AUTH: no answer came in time."},
      {"it stalls at the sender", Listener::kPeer, {"--act", "stall"}, qmx::TlsMode::None, false,
       "stopped answering after MAIL FROM" + timedOut, true},
      {"it stalls at the sender after the login", Listener::kPeer, {"--act", "stall", "--stall-at", "MAIL"},
       qmx::TlsMode::None, true, "stopped answering after MAIL FROM" + timedOut, true},
      {"it stalls midway through its answer to the sender", Listener::kPeer,
       {"--act", "stall", "--stall-at", "MAIL", "--stall-mid-reply"}, qmx::TlsMode::None, true,
       "stopped answering after MAIL FROM" + timedOut, true},
      {"it stalls at DATA", Listener::kPeer, {"--act", "stall", "--stall-at", "DATA"}, qmx::TlsMode::None, true,
       "stopped answering after DATA" + timedOut, true},
      {"it stalls after the message", Listener::kPeer, silentAfterMessage, qmx::TlsMode::None, true,
       wholeMessage + "no answer came in time." + perhapsSent, true, true},
      {"it stalls after the message over STARTTLS", Listener::kPeer, withTls(silentAfterMessage),
       qmx::TlsMode::StartTls, true, wholeMessage + "no answer came in time." + perhapsSent, true, true},
      {"it hangs up after the message", Listener::kPeer, hangUpAfterMessage, qmx::TlsMode::None, true,
       wholeMessage + "the connection was closed." + perhapsSent, false, true},
      {"it hangs up after the message over STARTTLS", Listener::kPeer, withTls(hangUpAfterMessage),
       qmx::TlsMode::StartTls, true, wholeMessage + "the connection was closed." + perhapsSent, false, true},
      {"it refuses the message", Listener::kPeer, {"--act", "refuse-message"}, qmx::TlsMode::None, true,
       "refused DATA: 554 (the server would not go on)"},
      {"it refuses the sender", Listener::kPeer, {"--act", "refuse-sender"}, qmx::TlsMode::None, false,
       "refused MAIL FROM: 553 5.7.1 Sender address rejected"},
      {"it refuses the sender after the login", Listener::kPeer, {"--act", "refuse-sender"}, qmx::TlsMode::None,
       true, "refused MAIL FROM: 553 (the address is not allowed)"},
      {"it turns the sender away for now", Listener::kPeer, {"--act", "defer-sender"}, qmx::TlsMode::None, false,
       "refused MAIL FROM: 451 4.3.0 Try again later"},
      {"it turns the sender away for now after the login", Listener::kPeer, {"--act", "defer-sender"},
       qmx::TlsMode::None, true, "refused MAIL FROM: 451 (the server could not go on now)"},
      {"it answers without end", Listener::kPeer, {"--act", "huge-reply"}, qmx::TlsMode::None, true,
       "answered EHLO with a reply too long to read."},
  };
  // What a case's send came to.
  struct Attempt {
    int port;
    qmx::Submission submission;
    std::chrono::steady_clock::duration took;
    std::optional<AfterTheStall> after;  // of a peer that stalled, read before it goes
  };
  // Sends through the server of case `c`.
  const auto sendTo = [&](const Case& c, const fs::path& out) {
    fs::create_directories(out);
    std::unique_ptr<SmtpPeer> peer;
    std::unique_ptr<FullQueue> queue;
    int port = ClosedPort();
    if (c.listener == Listener::kFullQueue) {
      queue = std::make_unique<FullQueue>();
      port = queue->port();
    } else if (c.listener == Listener::kPeer) {
      peer = std::make_unique<SmtpPeer>(out, c.peerOptions);
      port = peer->port();
    }
    qmx::MailSettings settings;
    settings.server = name;
    settings.port = port;
    settings.tls = c.tls;
    settings.user = c.login ? testing_support::kSmtpUser : "";
    settings.from = "agent@agents.test";
    settings.caFile = certificate.string() + ".pem";
    qmx::MailMessage message;
    message.from = settings.from;
    message.to = {"box@trelvik.test"};
    const std::string pin = name + ":" + std::to_string(port) + ":127.0.0.1";
    const auto start = std::chrono::steady_clock::now();
    const qmx::Submission submission =
        qmx::SubmitMail(settings, kSmtpPassword, message.to, qmx::BuildMime(message), {{pin}, 1, kAnswerSeconds});
    const auto took = std::chrono::steady_clock::now() - start;
    return Attempt{port, submission, took, c.quitUnanswered ? ReadAfterTheStall(out) : std::nullopt};
  };
  std::vector<std::future<Attempt>> sends;
  for (const Case& c : cases) {
    sends.push_back(std::async(std::launch::async, sendTo, std::cref(c), root_ / "out" / std::to_string(sends.size())));
  }
  for (size_t i = 0; i < sends.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_EQ(sends[i].wait_for(rt::testing::kPatience), std::future_status::ready);
    const auto [port, submission, took, after] = sends[i].get();
    ASSERT_NE(port, 0) << "the server did not start";
    // Well within the library's own waits (30 s and more), however loaded the machine.
    EXPECT_LT(took, std::chrono::seconds(12)) << "the waits given were not kept";
    EXPECT_EQ(submission.code, qmx::kFailure);
    EXPECT_EQ(submission.problem, "The mail server " + name + ":" + std::to_string(port) + " " + cases[i].problem);
    EXPECT_EQ(submission.perhapsTaken, cases[i].perhapsTaken);
    if (!cases[i].quitUnanswered) continue;
    ASSERT_TRUE(after) << "the connection was not closed";
    EXPECT_EQ(after->heard, std::vector<std::string>{"QUIT"});
    // A client that waited for QUIT's answer would close about its answer
    // wait after QUIT; one that does not, at once.
    ASSERT_TRUE(after->closedMsAfterQuit);
    EXPECT_LT(*after->closedMsAfterQuit, kAnswerSeconds * 1000 / 2) << "the client waited for QUIT's answer";
  }
}

// The program's end (EndHelperWaits, around the call as the program makes it)
// reaches the library's own copy of the wait and cuts a send to a stalled
// server short, long before the library's own wait for the answer (2
// minutes); the send fails and says why. Cut short after the message's end
// (the line "."), the server may hold the mail: the text says it may or may
// not have gone, and the library says the message went out.
TEST_F(MailTest, TheProgramsEndCutsASendToAStalledServerShort) {
  const int dll = rt::os::LoadDll("QmxMapi.Dll");
  ASSERT_NE(dll, 0);
  const std::string perhapsSent =
      " as the server was taking the message: the program was being closed. The mail may or may not have been sent: "
      "check that it arrived before sending it again.";
  struct Case {
    const char* step;  // where the server stalls
    std::string told;  // after "... was cut short"
    int submitted;     // QmxMapiSubmitted
  };
  const Case cases[] = {
      {"MAIL", ": the program was being closed.", 0},
      {"DATA", ": the program was being closed.", 0},
      {"message", perhapsSent, 1},
  };
  for (const auto& [step, told, submitted] : cases) {
    SCOPED_TRACE(step);
    const fs::path out = root_ / "out" / step;
    fs::create_directories(out);
    auto peer = std::make_unique<SmtpPeer>(out, std::vector<std::string>{"--act", "stall", "--stall-at", step});
    const int port = peer->port();
    ASSERT_NE(port, 0);
    WriteSettings(port);
    auto send = std::async(std::launch::async, [dll] {
      const rt::os::HelperWaitScope scope;
      return CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test", "ACE Files", "text", "", 0});
    });
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return fs::exists(out / "stalled.json"); })) << "no stall";
    rt::os::EndHelperWaits();
    if (send.wait_for(rt::testing::kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "the send went on after the program's end";
      peer.reset();  // the server goes, and the send with it
    }
    EXPECT_EQ(send.get(), 2);
    EXPECT_EQ(LastProblem(dll), "The send to the mail server 127.0.0.1:" + std::to_string(port) + " was cut short" +
                                    told);
    EXPECT_EQ(CallDll(dll, "QmxMapiSubmitted", {}), submitted);
  }
  rt::os::UnloadDll(dll);
}

// A server that hangs up once it has the whole message, its end included,
// may have taken the mail: the library says it may or may not have gone and
// that the message went out, in place of a failure that would have it sent
// again. (Its silence then is bounded by the answer wait: see
// AServerThatCannotTakeTheMailSaysWhatFailed.)
TEST_F(MailTest, AServerThatHangsUpOnceItHasTheWholeMessageMayHaveTakenIt) {
  ASSERT_TRUE(MakeCertificate(root_ / "server", "IP:127.0.0.1"));
  const int dll = rt::os::LoadDll("QmxMapi.Dll");
  ASSERT_NE(dll, 0);
  for (const std::string tls : {"none", "starttls"}) {
    SCOPED_TRACE(tls);
    const fs::path out = root_ / "out" / tls;
    fs::create_directories(out);
    std::vector<std::string> options = {"--act", "stall", "--stall-at", "message", "--hang-up"};
    if (tls == "starttls") {
      for (const std::string& option : StartTlsOptions(root_ / "server")) options.push_back(option);
    }
    const SmtpPeer peer(out, options);
    ASSERT_NE(peer.port(), 0);
    WriteBytes(root_ / "mail.conf",
               testing_support::MailSettingsText(peer.port(), "127.0.0.1", tls) + "ca_file = server.pem\n");
    EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test", "ACE Files", "text", "", 0}), 2);
    EXPECT_EQ(LastProblem(dll), "The mail server 127.0.0.1:" + std::to_string(peer.port()) +
                                    " stopped answering once it had the whole message: the connection was closed. "
                                    "The mail may or may not have been sent: check that it arrived before sending "
                                    "it again.");
    EXPECT_EQ(CallDll(dll, "QmxMapiSubmitted", {}), 1);
    EXPECT_TRUE(fs::exists(out / "stalled.json")) << "the server never had the whole message";
  }
  rt::os::UnloadDll(dll);
}

// The number of descriptors this process has open.
size_t OpenDescriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Every send, taken or refused, gives back the descriptors it made: one
// left a send would reach the system's limit over a long day's mail.
TEST_F(MailTest, ASendLeavesNoDescriptorOpen) {
  StartServer({"--refuse", "nobody@trelvik.test"});
  WriteBytes(root_ / "A1234567.ADT", "data");
  const std::string attachment = (root_ / "A1234567.ADT").string();
  ASSERT_EQ(Send("box@trelvik.test", attachment), 0);  // what a first send makes once
  const size_t before = OpenDescriptors();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Send("box@trelvik.test;CC:copy@agents.test", attachment), 0);
    EXPECT_EQ(Send("box@trelvik.test;CC:nobody@trelvik.test", attachment), 14);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// Settings the library cannot use are named with what is wrong with them, at
// the logon and at a send after it; nothing is sent.
TEST_F(MailTest, UnusableSettingsSayWhichSettingAndWhy) {
  StartServer();
  struct Case {
    const char* key;
    std::optional<std::string> value;  // empty: the setting is left out
    std::string problem;               // after "The setting `<key>` in <settings> "
  };
  const Case cases[] = {
      {"server", std::nullopt, "is missing: it names the mail server."},
      {"server", "127.0.0.1\rport = 25", "holds a line break."},
      {"server", "smtp example.test", "is \"smtp example.test\": it must be the mail server's name or address."},
      {"from", std::nullopt, "is missing: it holds the sender's mail address."},
      {"from", "agent@agents.test\ruser = agent", "holds a line break."},
      {"from", "Agent <agent@agents.test>",
       "is \"Agent <agent@agents.test>\": it must be a plain mail address, as agent@example.com."},
      {"port", "58x", "is \"58x\": it must be a whole number from 1 to 65535."},
      {"port", "0", "is \"0\": it must be a whole number from 1 to 65535."},
      {"port", "65536", "is \"65536\": it must be a whole number from 1 to 65535."},
      {"port", "-25", "is \"-25\": it must be a whole number from 1 to 65535."},
      {"tls", "ssl", "is \"ssl\": it must be starttls, tls or none."},
      {"user", "agent\rfrom = agent@agents.test", "holds a line break."},
  };
  const int dll = rt::os::LoadDll("QmxMapi.Dll");
  ASSERT_NE(dll, 0);
  ASSERT_EQ(CallDll(dll, "QmxMapiLogon", {}), 0);
  const std::pair<const char*, std::string> usable[] = {{"server", "127.0.0.1"},
                                                        {"port", std::to_string(server_->port())},
                                                        {"tls", "none"},
                                                        {"user", testing_support::kSmtpUser},
                                                        {"from", "agent@agents.test"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.value_or("(none)"));
    std::string settings;
    for (const auto& [key, value] : usable) {
      if (key != std::string(c.key)) settings += std::string(key) + " = " + value + "\n";
      else if (c.value) settings += std::string(key) + " = " + *c.value + "\n";
    }
    WriteBytes(root_ / "mail.conf", settings);
    const std::string problem = "The setting `" + std::string(c.key) + "` in " + (root_ / "mail.conf").string() +
                                " " + c.problem;
    EXPECT_EQ(CallDll(dll, "QmxMapiSendMail", {"box@trelvik.test", "ACE Files", "text", "", 0}), 3);
    EXPECT_EQ(LastProblem(dll), problem) << "at a send";
    EXPECT_EQ(CallDll(dll, "QmxMapiLogon", {}), 3);
    EXPECT_EQ(LastProblem(dll), problem) << "at the logon";
  }
  rt::os::UnloadDll(dll);
  EXPECT_TRUE(Received().empty());
}

// Every port from 1 to 65535 is taken as it stands, the last included.
TEST_F(MailTest, PortsFromOneTo65535AreTaken) {
  for (const int port : {1, 587, 65535}) {
    WriteSettings(port);
    std::string problem;
    const std::optional<qmx::MailSettings> settings = qmx::LoadMailSettings(problem);
    ASSERT_TRUE(settings) << port << ": " << problem;
    EXPECT_EQ(settings->port, port);
  }
}

TEST(ThisMachine, OnlyLoopbackAddressesCount) {
  struct Case {
    const char* address;
    bool thisMachine;
  };
  const Case cases[] = {
      {"127.0.0.1", true},        {"127.255.3.9", true},   {"::1", true},
      {"::ffff:127.0.0.1", true}, {"::ffff:127.8.0.2", true},
      {"128.0.0.1", false},       {"126.255.255.255", false}, {"10.0.0.1", false},
      {"0.0.0.0", false},         {"192.0.2.127", false},  {"::", false},
      {"::2", false},             {"::127.0.0.1", false},  {"::ffff:10.0.0.127", false},
      {"fe80::1", false},         {"2001:db8::1", false},
  };
  for (const Case& c : cases) {
    sockaddr_storage storage{};
    if (std::string(c.address).find(':') == std::string::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.address, &v4->sin_addr), 1) << c.address;
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1) << c.address;
    }
    EXPECT_EQ(qmx::IsThisMachine(reinterpret_cast<const sockaddr*>(&storage)), c.thisMachine) << c.address;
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
