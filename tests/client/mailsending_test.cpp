// Mail to the trading service through the mail library and a real SMTP peer
// on loopback: what arrives, what the user is told, and MAPILog.txt and
// Varnholt.PRN byte for byte. A stand-in library (fakemapi/) shows the calls.

#include "client/mailsending.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "client/disowneddatafile.h"
#include "client/maillibrary.h"
#include "library/popups/popupprompts.h"
#include "library/util/keptnews.h"
#include "tests/client/datafolder.h"
#include "tests/client/exchangetables.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/plugins/smtppeer.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/os/file.h"
#include "runtime/os/programrun.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"
#include "tests/support/seams.h"

namespace client {
namespace {

namespace fs = std::filesystem;
using popups::testing::AwaitShownText;
using popups::testing::Driver;
using popups::testing::TypeInto;
using rt::gui::testing::RunScenario;
using testing_support::FromHex;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Lines = std::vector<std::string>;

constexpr char kMailbox[] = "box@trelvik.test";
constexpr char kCopy[] = "copy@agents.test";
constexpr char kNotSent[] = "The mail was not sent.";
constexpr char kStamp[] = "\r\n13/12/2008 14:05:33\r\n";
constexpr char kPerhapsSent[] =
    "The mail may or may not have been sent: the send was cut short once the server had the whole mail.";
constexpr char kCheckFirst[] = "Check that it arrived before sending it again.";
const std::string kPerhapsSentResult = std::string(kPerhapsSent) + "  " + kCheckFirst;

// The box of a failed send of `what`: that the mail was not sent, what failed, where to turn.
Lines NotSentBox(const std::string& failure, const std::string& what) {
  return {kNotSent, failure, "Please follow alternate instructions in the help file for", what};
}
// Its result line in MAPILog.txt.
std::string NotSentResult(const std::string& failure) {
  return std::string(kNotSent) + "  " + failure + "  Send Manually.  See help for instructions.";
}
// A whole entry of SendDetails for it.
std::string NotSentEntry(const std::string& failure) { return kStamp + NotSentResult(failure) + "\r\n"; }

class MailSending : public testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    fs::create_directories(settings());
    fs::create_directories(path("out"));
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    unsetenv("VARNHOLT_MAIL_CONFIG");
    unsetenv("VARNHOLT_MAIL_PASSWORD");
    WriteBytes(settings() / "varnholt.conf",
              std::string("trading_mailbox = ") + kMailbox + "\ncopy_recipient = " + kCopy + "\n");
    WriteBytes(settings() / "mail.password", std::string(testing_support::kSmtpPassword) + "\n",
              fs::perms::owner_read | fs::perms::owner_write);
    rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
    // The copies handed to the mail program go to the test's own runtime folder.
    if (const char* runtime = getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
    fs::create_directories(runtime());
    setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    previousBoxes_ = SetMailBoxes({[this](const std::string& text) { plain.push_back(text); },
                                   [this](const std::string& text, int hundredths) {
                                     passing.push_back(text + " " + std::to_string(hundredths));
                                   }});
  }
  void TearDown() override {
    ReleaseMailLibrary();
    SetMailBoxes(previousBoxes_);
    previousRuntime_ ? setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    rt::testing::ClearSeams();
    DataFolder::TearDown();
  }

  fs::path settings() const { return fs::path(path("config")) / "varnholt"; }
  fs::path runtime() const { return path("runtime"); }
  // The folders of copies handed to the mail program so far.
  std::vector<fs::path> copyFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(runtime())) folders.push_back(entry.path());
    return folders;
  }
  // Mail goes to the desktop's mail program: a stand-in for xdg-email that
  // writes each argument it gets on a line of received.txt.
  void useMailProgram() {
    const fs::path bin = path("bin");
    fs::create_directories(bin);
    WriteBytes(bin / "xdg-email",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + path("received.txt") + "'\n",
               fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
    WriteBytes(settings() / "mail.conf", "transport = mailclient\n");
  }
  void startPeer(const std::vector<std::string>& extra = {}) {
    peer_ = std::make_unique<testing_support::SmtpPeer>(path("out"), extra);
    ASSERT_NE(peer_->port(), 0);
    WriteBytes(settings() / "mail.conf", testing_support::MailSettingsText(peer_->port()));
  }
  int peerPort() const { return peer_->port(); }
  std::vector<QJsonObject> received() const { return peer_ ? peer_->received() : std::vector<QJsonObject>{}; }
  std::string file(const std::string& name) const { return ReadBytes(path(name)); }

  // Runs `run` in the GUI thread of a program whose CLIENTS holds `clients`.
  void withClients(const std::vector<ClientName>& clients, const std::function<void()>& run) {
    RunScenario([&] {
      testing::OpenExchangeTables(folder(), clients);
      run();
      rt::DbCloseAll();
    });
  }

  // Writes the data files of kThree and sends them all ("All FINs").
  void sendFilesOfAllThree();

  std::vector<std::string> plain, passing;

 private:
  MailBoxes previousBoxes_;
  std::optional<std::string> previousRuntime_;
  std::unique_ptr<testing_support::SmtpPeer> peer_;
};

const ClientName kSouthern{"7654321", "Southern Trawl Ltd"};
const std::vector<ClientName> kThree = {
    {"1000001", "Alpha Fishing"}, {"1000002", "Beta, \"Trawl\""}, {"1000003", "Gamma"}};

TEST_F(MailSending, RegistrationFileArrivesWithCopyAndIsLogged) {
  startPeer();
  withClients({kSouthern, {"1234567", "Northern Catch Company"}}, [] { SendDetails(); });

  const auto messages = received();
  ASSERT_EQ(messages.size(), 1u);
  const QJsonObject& m = messages[0];
  EXPECT_EQ(m["rcpt_tos"].toArray(), (QJsonArray{kMailbox, kCopy}));
  EXPECT_EQ(m["to"].toString(), kMailbox);
  EXPECT_EQ(m["cc"].toString(), kCopy);
  EXPECT_EQ(FromHex(m["subject_hex"]), "Client Registration File");
  EXPECT_EQ(FromHex(m["text_hex"]), "Client Registration file as attachment.");
  const QJsonArray files = m["attachments"].toArray();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].toObject()["name"].toString(), "F7654321.ERG");
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), file("F7654321.ERG"));
  EXPECT_TRUE(file("F7654321.ERG").starts_with("DHDR,VHCREG,1,13/12/2008,14:05:33,1.76\r\n"));

  // The library sent it: the box says so, the log keeps its entry.
  EXPECT_EQ(boxes, (std::vector<Lines>{{"File was sent to Trelvik."}}));
  EXPECT_TRUE(plain.empty());
  EXPECT_TRUE(passing.empty());
  EXPECT_EQ(file("MAPILog.txt"), std::string(kStamp) + "File was sent to Trelvik.\r\n");
  EXPECT_FALSE(exists("Varnholt.PRN"));

  withClients({}, [] { SendDetails(); });
  EXPECT_TRUE(exists("F7654321.E01")) << "the first file is kept";
  EXPECT_EQ(received().size(), 2u);
}

// Every file under `root` with a hash of its bytes (a failure lists the names).
std::map<std::string, size_t> FilesUnder(const fs::path& root) {
  std::map<std::string, size_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = std::hash<std::string>()(ReadBytes(entry.path()));
  return files;
}

// The registration file is named after the first client's FIN: one that is
// not 7 digits (a damaged or foreign CLIENTS) is refused by its record, and
// nothing is written, renamed or sent, in the data folder or out of it.
TEST_F(MailSending, AFirstFinOfOtherThanSevenDigitsIsRefusedAndNothingIsWritten) {
  using namespace std::string_literals;
  startPeer();
  const struct {
    const char* what;
    std::string fin;
    std::string shown;
  } cases[] = {
      {"a way out of the data folder", "/../../", "/../../"},
      {"a NUL", "12\0" "4567"s, "12 4567"},
      {"CR LF", "12\r\n456", "12  456"},
      {"ESC", "12\x1b" "4567", "12 4567"},
  };
  // An earlier file the way out would reach, which the backup would rename.
  WriteBytes(path(".ERG"), "earlier");
  int folderNumber = 0;
  for (const auto& c : cases) {
    // A data folder in the test's folder, with a folder F in it: F/../../.ERG
    // is the test folder's .ERG.
    const std::string data = path("data" + std::to_string(++folderNumber)) + "/";
    fs::create_directories(data + "F");
    rt::MemvarPut("cDatapath", rt::Value(data));
    boxes.clear();
    std::map<std::string, size_t> before, after;
    RunScenario([&] {
      testing::OpenExchangeTables(data, {{c.fin, "Damaged Ltd"}, kSouthern});
      before = FilesUnder(path(""));
      SendDetails();
      after = FilesUnder(path(""));
      rt::DbCloseAll();
    });
    EXPECT_EQ(boxes, (std::vector<Lines>{{"The first client, record 1 of the clients (Damaged Ltd), has the FIN '" +
                                              c.shown + "'.",
                                          "A FIN is 7 digits: the registration file is named after it.",
                                          "Nothing was written or sent. Correct the FIN in Setup FINs and try again."}}))
        << c.what;
    EXPECT_EQ(after, before) << c.what;
  }
  EXPECT_EQ(file(".ERG"), "earlier");
  EXPECT_FALSE(exists("MAPILog.txt"));
  EXPECT_TRUE(received().empty());
}

TEST_F(MailSending, NothingHappensWithoutClientsOrRecipients) {
  startPeer();
  withClients({}, [] { SendDetails(); });
  EXPECT_EQ(firstLines(), Lines{"No Details set up.  Add your details and try again."});

  boxes.clear();
  WriteBytes(settings() / "varnholt.conf", std::string("trading_mailbox = ") + kMailbox + "\n");
  withClients({kSouthern}, [] {
    SendDetails();
    SendFiles();
  });
  const Lines unset = {"The trading service's mail addresses are not set.",
                       "Add trading_mailbox and copy_recipient to " + (settings() / "varnholt.conf").string()};
  EXPECT_EQ(boxes, (std::vector<Lines>{unset, unset}));

  EXPECT_FALSE(exists("F7654321.ERG"));
  EXPECT_FALSE(exists("MAPILog.txt"));
  EXPECT_TRUE(received().empty());
}

TEST_F(MailSending, ARegistrationFileThatCannotBeWrittenIsNotMailed) {
  startPeer();
  WriteBytes(path("F7654321.ERG"), "earlier");
  for (int n = 1; n <= 99; ++n) WriteBytes(path("F7654321.E" + std::string(n < 10 ? "0" : "") + std::to_string(n)), "");
  withClients({kSouthern}, [] { SendDetails(); });
  EXPECT_EQ(firstLines(), Lines{"All backup names of F7654321.ERG (to F7654321.E99) are taken. Move or delete old "
                                "backups and try again."});
  EXPECT_EQ(file("F7654321.ERG"), "earlier");
  EXPECT_FALSE(exists("MAPILog.txt"));
  EXPECT_TRUE(received().empty());
}

TEST_F(MailSending, LibraryProblemsAreShownLoggedAndEndInTheFailureEntry) {
  const std::string absent = path("nolibrary");
  const std::string lacking = path("lacking");
  fs::create_directories(absent);
  fs::create_directories(lacking);
  // A plugin of the right kind without the mail entry points.
  fs::create_symlink(fs::path(VH_PLUGIN_FOLDER) / "libaunzip32.so", fs::path(lacking) / "libqmxmapi.so");
  struct Case {
    const char* what;
    std::string folder;
    std::string problem;
    std::string failure;  // what the sender's box and log line say failed
  };
  const Case cases[] = {
      {"library absent", absent, "QMXMAPI.DLL not found!", "The mail library QMXMAPI.DLL was not found."},
      {"entry point missing", lacking, "QMXMAPI.DLL has no entry point QmxMapiIsInit!",
       "The mail library QMXMAPI.DLL has no entry point QmxMapiIsInit."},
  };
  withClients({kSouthern}, [&] {
    for (const Case& c : cases) {
      plain.clear();
      boxes.clear();
      fs::remove(path("MAPILog.txt"));
      fs::remove(path("Varnholt.PRN"));
      setenv("VARNHOLT_PLUGIN_DIR", c.folder.c_str(), 1);
      SendDetails();
      EXPECT_EQ(plain, Lines{c.problem}) << c.what;
      EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(c.failure, "F7654321.ERG")}) << c.what;
      EXPECT_EQ(file("Varnholt.PRN"), c.problem + "\r\n") << c.what;
      EXPECT_EQ(file("MAPILog.txt"), NotSentEntry(c.failure)) << c.what;
    }
  });
}

// (Every other failure is in EveryFailedSendNamesWhatFailed.)
TEST_F(MailSending, RefusedRecipientIsATransmitError) {
  startPeer({"--refuse", kCopy});
  withClients({kSouthern}, [] { SendDetails(); });
  const std::string refused = "The mail server 127.0.0.1:" + std::to_string(peerPort()) + " refused the recipient " +
                              kCopy + ": 550 (the mailbox is not available). Nothing was sent.";
  EXPECT_EQ(plain, Lines{refused});
  EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(refused, "F7654321.ERG")});
  EXPECT_EQ(file("Varnholt.PRN"), "MAPI Transmit Error: 14\r\n");
  EXPECT_EQ(file("MAPILog.txt"), NotSentEntry(refused));
  EXPECT_TRUE(received().empty());
}

// The library's own text stands in for the bare code when it says why.
TEST_F(MailSending, AnUnverifiedCertificateIsToldAsSuch) {
  const fs::path certificate = path("server");
  ASSERT_TRUE(testing_support::MakeCertificate(certificate, "IP:127.0.0.1"));
  startPeer(testing_support::StartTlsOptions(certificate));
  WriteBytes(settings() / "mail.conf", testing_support::MailSettingsText(peerPort(), "127.0.0.1", "starttls"));
  withClients({kSouthern}, [] { SendDetails(); });
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(plain[0].starts_with("The mail server's certificate could not be verified: ")) << plain[0];
  EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(plain[0], "F7654321.ERG")});
  EXPECT_EQ(file("Varnholt.PRN"), "MAPI Transmit Error: 2\r\n");
  EXPECT_EQ(file("MAPILog.txt"), NotSentEntry(plain[0]));
  EXPECT_TRUE(received().empty());
}

// MAPI is initialised and logged on once and the library stays loaded; a
// failed initialisation releases it, so the next send starts afresh.
TEST_F(MailSending, TheLibraryIsReadiedOnceAndAgainAfterAFailedInitialisation) {
  setenv("VARNHOLT_PLUGIN_DIR", VH_FAKE_PLUGIN_FOLDER, 1);
  setenv("VH_FAKE_MAPI_CALLS", path("calls.txt").c_str(), 1);
  setenv("VH_FAKE_MAPI_INIT", "23", 1);
  withClients({kSouthern}, [this] {
    SendDetails();
    EXPECT_EQ(plain, Lines{"MAPI could not be initialized!  Errorcode: 23"});
    EXPECT_EQ(file("Varnholt.PRN"), "MAPI Error: 23\r\n");
    EXPECT_EQ(file("MAPILog.txt"), NotSentEntry("The mail library could not be initialised (error code 23)."));
    setenv("VH_FAKE_MAPI_INIT", "0", 1);
    SendDetails();
    setenv("VARNHOLT_PLUGIN_DIR", path("out").c_str(), 1);  // not looked for again
    SendDetails();
  });
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_EQ(file("calls.txt"),
            "QmxMapiIsInit\nQmxMapiInit\n"
            "QmxMapiIsInit\nQmxMapiInit\nQmxMapiIsLoggedOn\nQmxMapiLogon\nQmxMapiSendMail\n"
            "QmxMapiIsInit\nQmxMapiIsLoggedOn\nQmxMapiSendMail\n");
}

TEST_F(MailSending, OneClientsDataFileArrivesWithItsNameInTheText) {
  startPeer();
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 & 0xFF);
  WriteBytes(path("A7654321.ADT"), bytes);
  withClients({kSouthern}, [] { SendFiles(); });

  const auto messages = received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["rcpt_tos"].toArray(), (QJsonArray{kMailbox, kCopy}));
  EXPECT_EQ(FromHex(messages[0]["subject_hex"]), "ACE Files");
  EXPECT_EQ(FromHex(messages[0]["text_hex"]), "ACE files as attachments for 7654321: Southern Trawl Ltd");
  const QJsonArray files = messages[0]["attachments"].toArray();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].toObject()["name"].toString(), "A7654321.ADT");
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), bytes);

  EXPECT_EQ(boxes, (std::vector<Lines>{{"Files were sent to Trelvik."}}));
  EXPECT_EQ(passing, Lines{"Please Check that files were sent! 275"});
  EXPECT_EQ(file("MAPILog.txt"), kStamp + ("Files: " + path("A7654321.ADT")) + "\r\nFiles were sent to Trelvik.\r\n");
}

void MailSending::sendFilesOfAllThree() {
  for (const ClientName& client : kThree) WriteBytes(path("A" + client.fin + ".ADT"), "data of " + client.fin);
  withClients(kThree, [] {
    Driver user([] {
      EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
      TypeInto("Choose Option", {{Qt::Key_A}});
    });
    SendFiles();
  });
}

TEST_F(MailSending, AllFinsGoInOneMail) {
  startPeer();
  sendFilesOfAllThree();

  const auto messages = received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(FromHex(messages[0]["text_hex"]),
            "ACE files as attachments for 1000001: Alpha Fishing; 1000002: Beta, \"Trawl\"; 1000003: Gamma");
  const QJsonArray files = messages[0]["attachments"].toArray();
  ASSERT_EQ(files.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(files[i].toObject()["name"].toString().toStdString(), "A" + kThree[i].fin + ".ADT");
    EXPECT_EQ(FromHex(files[i].toObject()["data_hex"]), "data of " + kThree[i].fin);
  }
  const std::string attached = path("A1000001.ADT") + ";" + path("A1000002.ADT") + ";" + path("A1000003.ADT");
  // Sent over SMTP: the log says so, as the user was told.
  EXPECT_EQ(file("MAPILog.txt"), kStamp + ("Files: " + attached) + "\r\nFiles were sent to Trelvik.\r\n");
}

// Without a mail.conf the files go to the desktop's mail program: a
// recording stand-in for xdg-email takes them and writes what it received.
// It is handed private copies of the files, each under its file's name.
TEST_F(MailSending, WithoutMailSettingsTheFilesOpenInTheDesktopsMailProgram) {
  const fs::path bin = path("bin");
  fs::create_directories(bin);
  WriteBytes(bin / "xdg-email",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + path("received.txt") + "'\n",
             fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
  sendFilesOfAllThree();
  const std::vector<fs::path> copies = copyFolders();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(file("received.txt"),
            "--utf8\n--subject\nACE Files\n--body\n"
            "ACE files as attachments for 1000001: Alpha Fishing; 1000002: Beta, \"Trawl\"; 1000003: Gamma\n"
            "--cc\n" + std::string(kCopy) + "\n--attach\n" + (copies[0] / "A1000001.ADT").string() + "\n--attach\n" +
                (copies[0] / "A1000002.ADT").string() + "\n--attach\n" + (copies[0] / "A1000003.ADT").string() + "\n" +
                kMailbox + "\n");
  for (const ClientName& client : kThree)
    EXPECT_EQ(ReadBytes(copies[0] / ("A" + client.fin + ".ADT")), "data of " + client.fin);
  EXPECT_EQ(plain, Lines{});
  EXPECT_EQ(firstLines(), Lines{"Files were given to your email client to send."});
  const std::string attached = path("A1000001.ADT") + ";" + path("A1000002.ADT") + ";" + path("A1000003.ADT");
  EXPECT_EQ(file("MAPILog.txt"),
            kStamp + ("Files: " + attached) + "\r\nFiles were given to your email client to send.\r\n");
}

// The desktop's mail program is asked through xdg-email, which may answer
// late on a loaded desktop: its answer is waited for, and only one still
// running after the helpers' wait (helper_wait) has handed the files over.
// Meanwhile the windows paint: the stand-ins that answer do so once a paint
// was seen after they started.
TEST_F(MailSending, TheMailProgramsLateAnswerIsTheOutcome) {
  struct Case {
    const char* what;
    const char* answer;      // how the stand-in ends, once the windows painted
    const char* helperWait;  // helper_wait of varnholt.conf
    bool sent;
  };
  const Case cases[] = {
      {"refuses late", "exit 3", "25", false},
      {"takes it late", "exit 0", "25", true},
      {"runs on past the wait", nullptr, "0.5", true},
  };
  const fs::path bin = path("bin");
  fs::create_directories(bin);
  setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
  WriteBytes(path("A7654321.ADT"), "data");
  const std::string entry = kStamp + ("Files: " + path("A7654321.ADT")) + "\r\n";
  const fs::path started = path("started"), painted = path("painted");
  withClients({kSouthern}, [&] {
    const auto window = rt::gui::testing::MakeDialog();
    window->show();
    // Another thread resizes the window and has it painted, as the desktop
    // would, and notes a paint made while the mail program is asked.
    std::atomic<bool> done = false;
    std::thread painter([&] {
      for (int size = 200; !done; size = size == 200 ? 240 : 200) {
        const bool asked = fs::exists(started);
        const QSize shown = rt::gui::CallOnQt([&] {
          window->widget()->resize(size, size);
          return window->widget()->grab().size();
        });
        if (asked && shown == QSize(size, size)) std::ofstream(painted).put('\n');
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    for (const Case& c : cases) {
      fs::remove(started);
      fs::remove(painted);
      WriteBytes(bin / "xdg-email",
                 std::string("#!/bin/sh\n: > ") + started.string() + "\n" +
                     (c.answer ? "i=0; while [ ! -e " + painted.string() +
                                     " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n" + c.answer
                               : std::string("exec sleep 2")) +
                     "\n",
                 fs::perms::owner_all);
      WriteBytes(settings() / "varnholt.conf", std::string("trading_mailbox = ") + kMailbox + "\ncopy_recipient = " +
                                                   kCopy + "\nhelper_wait = " + c.helperWait + "\n");
      fs::remove(path("MAPILog.txt"));
      boxes.clear();
      plain.clear();
      SendFiles();
      if (c.answer) {
        EXPECT_TRUE(fs::exists(painted)) << c.what << ": no paint while the mail program was asked";
      }
      if (c.sent) {
        EXPECT_EQ(firstLines(), Lines{"Files were given to your email client to send."}) << c.what;
        EXPECT_EQ(plain, Lines{}) << c.what;
        EXPECT_EQ(file("MAPILog.txt"), entry + "Files were given to your email client to send.\r\n") << c.what;
      } else {
        const std::string refused = "xdg-email could not hand the message to a mail program (it ended with 3). "
                                    "Choose a default mail program in your desktop.";
        EXPECT_EQ(plain, Lines{refused}) << c.what;
        EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(refused, path("A7654321.ADT"))}) << c.what;
        EXPECT_EQ(file("MAPILog.txt"), entry + NotSentResult(refused) + "\r\n") << c.what;
      }
    }
    done = true;
    painter.join();
    window->destroy();
  });
}

TEST_F(MailSending, AMissingDataFileOrEscSendsNothing) {
  startPeer();
  WriteBytes(path("A1000001.ADT"), "data");
  WriteBytes(path("A1000003.ADT"), "data");
  withClients(kThree, [this] {
    {
      Driver user([] {
        EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
        TypeInto("Choose Option", {{Qt::Key_Escape}});
      });
      SendFiles();
    }
    EXPECT_FALSE(exists("MAPILog.txt")) << "Esc cancels";
    Driver user([] {
      EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
      TypeInto("Choose Option", {{Qt::Key_A}});
    });
    SendFiles();
  });
  EXPECT_EQ(boxes, (std::vector<Lines>{{"File not created for FIN 1000002  - aborting."}}));
  EXPECT_EQ(file("MAPILog.txt"), std::string(kStamp) + "File not created for FIN 1000002  - aborting.\r\n");
  EXPECT_TRUE(passing.empty());
  EXPECT_TRUE(received().empty());
}

// A data file Create File said not to send (its mark) goes into no mail, by
// "All FINs" or "One only", unless the user, asked with what Create File
// said, sends it all the same; once Create File makes it again, no question.
TEST_F(MailSending, AFileCreateFileSaidNotToSendIsSentOnlyWhenTheUserSaysSo) {
  startPeer();
  for (const ClientName& client : kThree) WriteBytes(path("A" + client.fin + ".ADT"), "data of " + client.fin);
  const Lines told = {"FIN 1000002 has figures that are not numbers: its file is not made.",
                      "Its file A1000002.ADT made before stays as it was: do not send it."};
  ASSERT_EQ(MarkNotToSend(path("A1000002.ADT"), told), "");
  const Lines question = {"A1000002.ADT is not to be sent:",
                          "Create File refused to make it again on 13/12/2008 at 14:05:33:", told[0], told[1],
                          "Send A1000002.ADT all the same?"};
  const Lines notSent = {"Nothing was sent: A1000002.ADT is not to be sent.", "Make it again with Create File first."};
  withClients(kThree, [&] {
    // The user's choice: all FINs, or the second client alone.
    const auto send = [](bool all) {
      Driver user([all] {
        EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
        TypeInto("Choose Option", {{all ? Qt::Key_A : Qt::Key_O}});
        if (all) return;
        EXPECT_TRUE(AwaitShownText("Choose Option", "1000002: Beta, \"Trawl\""));
        TypeInto("Choose Option", {{Qt::Key_Down}, {Qt::Key_Return}});
      });
      SendFiles();
    };
    const struct {
      int answer;
      const char* what;
    } refusals[] = {{1, "\"Do not send it\""}, {0, "Esc, Cancel or the box closed"}};
    std::string log;
    for (const auto& refusal : refusals) {
      for (const bool all : {true, false}) {
        boxes.clear();
        answer = refusal.answer;
        send(all);
        EXPECT_EQ(boxes, (std::vector<Lines>{question, notSent})) << refusal.what << ", all: " << all;
        EXPECT_TRUE(received().empty()) << refusal.what << ", all: " << all;
        log += kStamp + notSent[0] + "  " + notSent[1] + "\r\n";
      }
    }
    EXPECT_EQ(file("MAPILog.txt"), log);

    boxes.clear();
    answer = 2;  // "Send it"
    send(true);
    EXPECT_EQ(boxes, (std::vector<Lines>{question, {"Files were sent to Trelvik."}}));
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0]["attachments"].toArray().size(), 3);

    ASSERT_EQ(ClearNotToSend(path("A1000002.ADT")), "");  // Create File made it again
    boxes.clear();
    send(false);
    EXPECT_EQ(boxes, (std::vector<Lines>{{"Files were sent to Trelvik."}}));
    EXPECT_EQ(received().size(), 2u);
  });
}

// Esc and "Cancel" in the real box that asks whether to send a file Create
// File said not to send answer as "Do not send it" does: nothing is sent.
TEST_F(MailSending, EscOrCancelAtTheQuestionSendsNothing) {
  startPeer();
  WriteBytes(path("A1000001.ADT"), "data of 1000001");
  ASSERT_EQ(MarkNotToSend(path("A1000001.ADT"), {"do not send it"}), "");
  const struct {
    const char* how;
    std::function<void()> refuse;
  } ways[] = {{"Cancel", [] { popups::testing::ClickButton("Choose Option", "Cancel"); }},
              {"Esc", [] { TypeInto("Choose Option", {{Qt::Key_Escape}}); }}};
  withClients({kThree[0]}, [&] {
    UsePopupPrompts();
    for (const auto& way : ways) {
      Driver user([&] {
        EXPECT_TRUE(AwaitShownText("Choose Option", "Send A1000001.ADT all the same?")) << way.how;
        way.refuse();
        EXPECT_TRUE(AwaitShownText("Message Alert", "Nothing was sent: A1000001.ADT is not to be sent.")) << way.how;
        TypeInto("Message Alert", {{Qt::Key_Return}});
      });
      SendFiles();
      EXPECT_TRUE(received().empty()) << way.how;
    }
  });
  EXPECT_EQ(file("MAPILog.txt"), std::string(kStamp) + "Nothing was sent: A1000001.ADT is not to be sent.  Make it "
                                                        "again with Create File first.\r\n" + kStamp +
                                     "Nothing was sent: A1000001.ADT is not to be sent.  Make it again with Create "
                                     "File first.\r\n");
}

// Whatever stands at a mark's name marks the data file, and is never read
// or waited on unless it is a plain file: a named pipe there would hold the
// read until something wrote to it. The question says what stands there;
// Create File, making the file again, takes away what it can.
TEST_F(MailSending, WhateverStandsAtTheMarkMarksTheFileAndIsNeverWaitedOn) {
  startPeer();
  WriteBytes(path("A1000001.ADT"), "data of 1000001");
  WriteBytes(path("elsewhere"), "Create File refused it\r\n");
  const std::string mark = path("A1000001.ADT.not-to-send");
  const struct {
    const char* kind;
    std::function<void()> make;
    bool removable;
  } kinds[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0); }, true},
      {"a folder", [&] { fs::create_directory(mark); }, false},
      {"a symbolic link", [&] { fs::create_symlink(path("elsewhere"), mark); }, true},
  };
  withClients({kThree[0]}, [&] {
    for (const auto& kind : kinds) {
      kind.make();
      // A reader of the pipe, should one wait on it, is let go and named.
      std::atomic<bool> done = false, readerWaited = false;
      std::thread writer([&] {
        for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
          const int fd = fs::is_fifo(mark) ? ::open(mark.c_str(), O_WRONLY | O_NONBLOCK) : -1;
          if (fd >= 0) readerWaited = true, ::close(fd);
        }
      });
      boxes.clear();
      answer = 0;
      SendFiles();
      done = true;
      writer.join();
      EXPECT_FALSE(readerWaited) << kind.kind;
      EXPECT_EQ(boxes, (std::vector<Lines>{{"A1000001.ADT is not to be sent:",
                                            "Its mark A1000001.ADT.not-to-send cannot be read: it is " +
                                                std::string(kind.kind) + ", not a file.",
                                            "Send A1000001.ADT all the same?"},
                                           {"Nothing was sent: A1000001.ADT is not to be sent.",
                                            "Make it again with Create File first."}}))
          << kind.kind;
      EXPECT_TRUE(received().empty()) << kind.kind;
      const std::string cleared = ClearNotToSend(path("A1000001.ADT"));
      EXPECT_EQ(cleared.empty(), kind.removable) << kind.kind << ": " << cleared;
      EXPECT_EQ(NotToSendBecause(path("A1000001.ADT")).has_value(), !kind.removable) << kind.kind;
      std::error_code ignored;
      fs::remove(mark, ignored);
    }
  });
}

// A mark swapped for a named pipe after it was looked at and before it is
// opened is told as not a file, as a pipe looked at is, not as a file that
// cannot be opened. Another thread swaps a file and a pipe in turn, each
// renamed over the mark, until swaps have fallen between the look and the open.
TEST_F(MailSending, AMarkSwappedForAPipeAfterItWasLookedAtIsToldItIsNotAFile) {
  const std::string dataFile = path("A1000001.ADT"), mark = dataFile + ".not-to-send";
  const std::string cannotBeRead = "Its mark A1000001.ADT.not-to-send cannot be read: ";
  const Lines asFile = {"Create File refused it"}, asPipe = {cannotBeRead + "it is a named pipe, not a file."},
              swapped = {cannotBeRead + "it is not a file."};
  WriteBytes(mark, "Create File refused it\r\n");
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    for (bool pipe = true; !done; pipe = !pipe) {
      const std::string next = path(pipe ? "next-pipe" : "next-file");
      if (pipe)
        ::mkfifo(next.c_str(), 0600);
      else
        WriteBytes(next, "Create File refused it\r\n");
      std::error_code ignored;
      fs::rename(next, mark, ignored);
    }
  });
  constexpr int kSwapsToSee = 20;
  int swapsSeen = 0;
  for (const auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
       swapsSeen < kSwapsToSee && std::chrono::steady_clock::now() < until;) {
    const std::optional<Lines> because = NotToSendBecause(dataFile);
    if (because == swapped) {
      ++swapsSeen;
    } else if (because != asFile && because != asPipe) {
      ADD_FAILURE() << (because ? because->front() : "not marked");
      break;
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(swapsSeen, kSwapsToSee) << "swaps seen between the look and the open";
}

// A mark whose bytes cannot be read (a share that reconnects) is told so,
// never quoted as the zeros of a buffer nothing was read into.
TEST_F(MailSending, AMarkWhoseBytesCannotBeReadIsToldSo) {
  ASSERT_EQ(MarkNotToSend(path("A1000001.ADT"), {"do not send it"}), "");
  rt::os::InjectIoFault(rt::os::IoFault::FailedRead, ".not-to-send");
  const std::optional<Lines> because = NotToSendBecause(path("A1000001.ADT"));
  rt::os::ClearIoFaults();
  EXPECT_EQ(because, Lines{"Its mark A1000001.ADT.not-to-send cannot be read: its bytes cannot be read."});
}

// The two ways mail goes: over SMTP to the loopback peer, or to the
// desktop's mail program (its stand-in).
enum class Road { kSmtp, kMailProgram };
constexpr Road kRoads[] = {Road::kSmtp, Road::kMailProgram};
const char* RoadName(Road road) { return road == Road::kSmtp ? "over SMTP" : "through the mail program"; }

// The data folder is shared: another user may put a symbolic link at a data
// file's name, to a private file of this user or to nothing, or a pipe.
// eMail File(s) sends nothing, on either road, not even the other clients'
// files; the box names the file and says what stands there, and the mail
// log says nothing was sent, with no "Files:" line.
TEST_F(MailSending, ALinkOrAnythingButAFileAtADataFilesNameSendsNothingOnEitherRoad) {
  fs::create_directories(path("elsewhere"));
  WriteBytes(path("elsewhere/notes.txt"), "another user's private notes", fs::perms::owner_read | fs::perms::owner_write);
  const std::string refused = path("A1000002.ADT");
  const struct {
    const char* what;
    std::function<void()> put;
    std::string told;
  } kinds[] = {
      {"a link to a private file elsewhere", [&] { fs::create_symlink(path("elsewhere/notes.txt"), refused); },
       "A1000002.ADT is a symbolic link: the program sends no file through one."},
      {"a dangling link", [&] { fs::create_symlink(path("elsewhere/none.txt"), refused); },
       "A1000002.ADT is a symbolic link: the program sends no file through one."},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(refused.c_str(), 0600), 0); }, "A1000002.ADT is a named pipe, not a file."},
      {"a folder", [&] { fs::create_directory(refused); }, "A1000002.ADT is a folder, not a file."},
  };
  const std::string remove = "Nothing was sent. Remove it and make the file again with Create File.";
  startPeer();
  for (const Road road : kRoads) {
    if (road == Road::kMailProgram) useMailProgram();
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + ", " + RoadName(road));
      for (const ClientName& client : kThree) {
        fs::remove(path("A" + client.fin + ".ADT"));
        WriteBytes(path("A" + client.fin + ".ADT"), "data of " + client.fin);
      }
      fs::remove(refused);
      kind.put();
      fs::remove(path("MAPILog.txt"));
      boxes.clear();
      withClients(kThree, [] {
        Driver user([] {
          EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
          TypeInto("Choose Option", {{Qt::Key_A}});
        });
        SendFiles();
      });
      EXPECT_EQ(boxes, (std::vector<Lines>{{kind.told, remove}}));
      EXPECT_EQ(file("MAPILog.txt"), kStamp + kind.told + "  " + remove + "\r\n");
      EXPECT_TRUE(received().empty()) << "nothing went to the mail server";
      EXPECT_FALSE(exists("received.txt")) << "nothing went to the mail program";
      EXPECT_EQ(copyFolders(), std::vector<fs::path>{}) << "no copy was made";
      EXPECT_EQ(plain, Lines{});
      EXPECT_EQ(passing, Lines{});
      EXPECT_EQ(file("elsewhere/notes.txt"), "another user's private notes");
      fs::remove_all(refused);
    }
  }
}

// Request Contract writes the registration file itself before it mails it:
// a link at F<FIN>.ERG to a private file elsewhere is kept as the earlier
// file's backup, as whatever stood there is, and the file the program wrote
// is what is mailed, on either road; a dangling link is refused by the write,
// whose box says it is a link, and nothing is sent or logged.
TEST_F(MailSending, ALinkAtTheRegistrationFilesNameIsNeverWhatIsSent) {
  fs::create_directories(path("elsewhere"));
  WriteBytes(path("elsewhere/notes.txt"), "another user's private notes", fs::perms::owner_read | fs::perms::owner_write);
  const std::string name = "F7654321.ERG";
  startPeer();
  for (const Road road : kRoads) {
    if (road == Road::kMailProgram) useMailProgram();
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(dangling ? "a dangling link, " : "a link to a private file, ") + RoadName(road));
      for (const char* left : {"F7654321.ERG", "F7654321.E01", "MAPILog.txt", "received.txt"}) fs::remove(path(left));
      fs::create_symlink(path(dangling ? "elsewhere/none.txt" : "elsewhere/notes.txt"), path(name));
      boxes.clear();
      const size_t before = received().size();
      withClients({kSouthern}, [] { SendDetails(); });
      EXPECT_EQ(file("elsewhere/notes.txt"), "another user's private notes");
      if (dangling) {
        EXPECT_EQ(boxes, (std::vector<Lines>{{"Could not write F7654321.ERG (error 681). F7654321.ERG is a symbolic "
                                              "link: the program writes no file through one."}}));
        EXPECT_TRUE(fs::is_symlink(path(name)));
        EXPECT_FALSE(exists("elsewhere/none.txt"));
        EXPECT_EQ(received().size(), before);
        EXPECT_FALSE(exists("received.txt"));
        EXPECT_FALSE(exists("MAPILog.txt"));
        continue;
      }
      EXPECT_TRUE(fs::is_symlink(path("F7654321.E01"))) << "the link is kept as the earlier file";
      ASSERT_FALSE(fs::is_symlink(path(name)));
      const std::string written = file(name);
      EXPECT_TRUE(written.starts_with("DHDR,VHCREG,1,13/12/2008,14:05:33,1.76\r\n"));
      if (road == Road::kSmtp) {
        ASSERT_EQ(received().size(), before + 1);
        const QJsonArray files = received().back()["attachments"].toArray();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), written);
        EXPECT_EQ(boxes, (std::vector<Lines>{{"File was sent to Trelvik."}}));
      } else {
        const std::string handed = file("received.txt");
        const size_t at = handed.find("--attach\n") + 9;
        EXPECT_EQ(ReadBytes(handed.substr(at, handed.find('\n', at) - at)), written);
        EXPECT_EQ(boxes, (std::vector<Lines>{{"File was given to your email client to send."}}));
      }
    }
  }
}

// Only a link at a data file's own name is refused: a data folder reached
// through a linked folder sends as ever.
TEST_F(MailSending, ADataFolderReachedThroughALinkSendsAsEver) {
  startPeer();
  WriteBytes(path("A7654321.ADT"), "data");
  const std::string linked = path("") + "-linked";
  fs::create_directory_symlink(path(""), linked);
  rt::MemvarPut("cDatapath", rt::Value(linked + "/"));
  withClients({kSouthern}, [] { SendFiles(); });
  fs::remove(linked);
  const auto messages = received();
  ASSERT_EQ(messages.size(), 1u);
  const QJsonArray files = messages[0]["attachments"].toArray();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(FromHex(files[0].toObject()["data_hex"]), "data");
  EXPECT_EQ(boxes, (std::vector<Lines>{{"Files were sent to Trelvik."}}));
}

// Puts in place of the work area Clients a CLIENTS whose F_FIN is 60 wide,
// holding `client`: a table replaced on the shared folder after the start.
void ReplaceClients(const std::string& folder, const ClientName& client) {
  rt::DbSelectArea(rt::Value("Clients"));
  rt::DbCloseArea();
  const auto field = [](const char* name, int width) { return rt::Value(rt::NewArray({name, "C", width, 0})); };
  rt::DbCreate(folder + "CLIENTS.DBF", rt::Value(rt::NewArray({field("F_FIN", 60), field("LEGALNAME", 40)})));
  rt::DbUseArea(rt::Value(true), {}, folder + "CLIENTS", rt::Value("Clients"), rt::Value(true));
  rt::DbAppend();
  rt::FieldPut(rt::FieldPos("F_FIN"), rt::Value(client.fin));
  rt::FieldPut(rt::FieldPos("LEGALNAME"), rt::Value(client.legalName));
  rt::DbUnlock();
}

// A FIN that is not 7 digits names no file, even when one stands under the
// name it would make: it is named, on one line, as Send Details names it, and
// nothing is sent, not even the files of the other clients chosen with it. A
// damaged FIN's line breaks never reach the box or the mail log, where they
// would forge lines.
TEST_F(MailSending, AFinOfOtherThanSevenDigitsHasNoDataFile) {
  startPeer();
  const struct {
    const char* what;
    ClientName client;
    bool replaced;     // CLIENTS replaced after the start, its F_FIN wider
    bool amongOthers;  // between the first and the last of kThree, whose files are there, all chosen
    std::string shown;      // the FIN
    std::string shownName;  // the client's name
  } cases[] = {
      {"a short FIN", {"12345", "Short Fin Ltd"}, false, false, "12345", "Short Fin Ltd"},
      {"a short FIN among clients whose files are there", {"12345", "Short Fin Ltd"}, false, true, "12345",
       "Short Fin Ltd"},
      {"CR LF", {"12\r\n456", "Damaged\r\nLtd"}, false, false, "12  456", "Damaged  Ltd"},
      {"a forged log line",
       {"7654321\r\nFiles were given to your email client to send.", "Forged Ltd"}, true, false,
       "7654321  Files were given to your email client to send.", "Forged Ltd"},
  };
  int folderNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    fs::remove(path("MAPILog.txt"));
    // A data folder of the case's own, with files under the names a FIN cut
    // or trimmed to 7 characters would make.
    const std::string data = path("data" + std::to_string(++folderNumber)) + "/";
    fs::create_directories(data);
    for (const char* decoy : {"A12345  .ADT", "A12345.ADT", "A12  456.ADT", "A7654321.ADT"}) {
      WriteBytes(data + decoy, "data");
    }
    for (const ClientName& other : kThree) WriteBytes(data + "A" + other.fin + ".ADT", "data of " + other.fin);
    rt::MemvarPut("cDatapath", rt::Value(data));
    std::vector<ClientName> clients = {c.client};
    if (c.amongOthers) clients = {kThree[0], c.client, kThree[2]};
    if (c.replaced) clients.clear();
    RunScenario([&] {
      testing::OpenExchangeTables(data, clients);
      if (c.replaced) ReplaceClients(data, c.client);
      std::optional<Driver> user;
      if (c.amongOthers) {
        user.emplace([] {
          EXPECT_TRUE(AwaitShownText("Choose Option", "What files to send"));
          TypeInto("Choose Option", {{Qt::Key_A}});
        });
      }
      SendFiles();
      user.reset();
      rt::DbCloseAll();
    });
    const Lines told = {"The client " + c.shownName + " has the FIN '" + c.shown + "'.",
                        "A FIN is 7 digits: its data file is named after it.",
                        "Nothing was sent. Correct the FIN in Setup FINs and try again."};
    EXPECT_EQ(boxes, std::vector<Lines>{told});
    EXPECT_EQ(file("MAPILog.txt"), kStamp + told[0] + "  " + told[1] + "  " + told[2] + "\r\n");
  }
  EXPECT_TRUE(received().empty());
}

TEST_F(MailSending, AFailedSendOfFilesNamesThemAndLogsThem) {
  setenv("VARNHOLT_PLUGIN_DIR", path("out").c_str(), 1);
  WriteBytes(path("A7654321.ADT"), "data");
  withClients({kSouthern}, [] { SendFiles(); });
  const std::string failure = "The mail library QMXMAPI.DLL was not found.";
  EXPECT_EQ(plain, Lines{"QMXMAPI.DLL not found!"});
  EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(failure, path("A7654321.ADT"))});
  EXPECT_EQ(file("MAPILog.txt"),
            kStamp + ("Files: " + path("A7654321.ADT")) + "\r\n" + NotSentResult(failure) + "\r\n");
  EXPECT_EQ(passing, Lines{"Please Check that files were sent! 275"});
}

// The failure box sends the user to the help file: the page beside the
// program says where the files are, where they go and how to attach them.
TEST(MailHelp, TheHelpFileHoldsTheInstructionsTheFailureBoxPointsTo) {
  const std::string page = ReadBytes(VH_HELP_FILE);
  const size_t from = page.find("Sending the files by hand</h2>");
  ASSERT_NE(from, std::string::npos) << "no section for sending by hand";
  const std::string section = page.substr(from, page.find("<h2", from) - from);
  for (const char* told : {kNotSent, "data folder", "data_folder", "--data",
                           ".ADT", ".ERG", "trading_mailbox", "copy_recipient", "varnholt.conf", "ACE Files",
                           "Client Registration File", "Attach", "View Mail Send Log"}) {
    EXPECT_NE(section.find(told), std::string::npos) << told;
  }
}

TEST(NotifyError, NamesTheSimpleMapiCodesPaddedTo24) {
  const std::pair<rt::Value, std::string> cases[] = {
      {rt::Value(0), "Successful!"},
      {rt::Value(1), "USER_ABORT              "},
      {rt::Value(13), "ATTACHMENT_WRITE_FAILURE"},
      {rt::Value(26), "NOT_SUPPORTED           "},
      {rt::Value(7), "Unknown Mapi Error"},
      {rt::Value(27), "Unknown Mapi Error"},
      {rt::Value(-1), "Unknown Mapi Error"},
      {rt::Value(2.5), "Unknown Mapi Error"},
      {rt::Value(), "Unknown Mapi Error"},
      {rt::Value("2"), "Unknown Mapi Error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(MapiErrorText(code), text) << code.textOr("number");
}

// Every way a send can fail without the mail going out, each over the real
// library and a loopback peer where there is a server to reach: the mail
// layer's own box says what failed, and so do the sender's box and its line
// in MAPILog.txt, never a mail program this user may not have.
TEST_F(MailSending, EveryFailedSendNamesWhatFailed) {
  const fs::path conf = settings() / "mail.conf";
  const fs::path noPrograms = path("noprograms");
  fs::create_directories(noPrograms);
  const std::string password = (settings() / "mail.password").string();
  const int closedPort = testing_support::ClosedPort();
  struct Case {
    const char* what;
    std::vector<std::string> peer;            // the peer's options; none: no peer
    std::function<void()> arrange;            // anything else the case needs, after the peer started
    std::function<std::string(int)> told;     // the mail layer's box, by the peer's port
    std::function<std::string(int)> failure;  // what the sender's box and log line say failed; none: `told`
    std::string problemLog;                   // Varnholt.PRN
  };
  const auto same = [](const std::string& text) { return [text](int) { return text; }; };
  const auto server = [](const std::string& rest) {
    return [rest](int port) { return "The mail server 127.0.0.1:" + std::to_string(port) + " " + rest; };
  };
  const auto writeConf = [&](const std::string& text) { return [&conf, text] { WriteBytes(conf, text); }; };
  const auto fakeLibrary = [this](const char* variable, const char* code) {
    return [this, variable, code] {
      setenv("VARNHOLT_PLUGIN_DIR", VH_FAKE_PLUGIN_FOLDER, 1);
      setenv(variable, code, 1);
    };
  };
  const Case cases[] = {
      {"the mail settings cannot be read", {},
       [&] {
         fs::remove(conf);
         fs::create_symlink(conf, conf);
       },
       same("The mail settings file " + conf.string() + " cannot be read: Too many levels of symbolic links."), {},
       ""},
      {"the mail settings are a folder", {},
       [&] {
         fs::remove(conf);
         fs::create_directory(conf);
       },
       same("The mail settings file " + conf.string() + " is not a plain file."), {}, ""},
      {"a setting cannot be used", {},
       writeConf("server = 127.0.0.1\ntls = none\nuser = agent\nfrom = agent@agents.test\rport = 25\n"),
       same("The setting `from` in " + conf.string() + " holds a line break."), {}, ""},
      {"the password file is open to others", {},
       [&] {
         WriteBytes(conf, testing_support::MailSettingsText(closedPort));
         fs::permissions(password, fs::perms(0644));
       },
       same("The mail password file " + password + " must belong to you and be readable by you only (chmod 600)."),
       {}, ""},
      {"no mail program is there", {},
       [&] {
         WriteBytes(conf, "transport = mailclient\n");
         setenv("PATH", noPrograms.c_str(), 1);
       },
       same("No mail program can be reached: xdg-email is missing. Install the package xdg-utils, or set transport "
            "= smtp and the mail server in " + conf.string() + "."),
       {}, ""},
      {"no server answers", {}, writeConf(testing_support::MailSettingsText(closedPort)),
       same("The mail server 127.0.0.1:" + std::to_string(closedPort) + " could not be reached: connection refused."),
       {}, "MAPI Transmit Error: 2\r\n"},
      {"the server hangs up at once", {"--act", "hang-up"}, {},
       server("closed the connection without a greeting."), {}, "MAPI Transmit Error: 2\r\n"},
      {"the server refuses the sender", {"--act", "refuse-sender"}, {},
       server("refused MAIL FROM: 553 (the address is not allowed)"), {}, "MAPI Transmit Error: 2\r\n"},
      {"the server turns the sender away for now", {"--act", "defer-sender"}, {},
       server("refused MAIL FROM: 451 (the server could not go on now)"), {}, "MAPI Transmit Error: 2\r\n"},
      {"the server refuses the message", {"--act", "refuse-message"}, {},
       server("refused DATA: 554 (the server would not go on)"), {}, "MAPI Transmit Error: 2\r\n"},
      {"a recipient is no plain address", {},
       [&] {
         WriteBytes(conf, testing_support::MailSettingsText(closedPort));
         WriteBytes(settings() / "varnholt.conf",
                    std::string("trading_mailbox = ") + kMailbox + "\ncopy_recipient = Copy <" + kCopy + ">\n");
       },
       same(std::string("The recipient \"CC:Copy <") + kCopy + ">\" is not a plain mail address: nothing was sent."),
       {}, "MAPI Transmit Error: 14\r\n"},
      {"a library that says nothing more refuses the logon", {}, fakeLibrary("VH_FAKE_MAPI_LOGON", "3"),
       same("LOGIN_FAILURE           "), same("The mail library refused the logon: LOGIN_FAILURE (code 3)."), ""},
      {"a library that says nothing more refuses the mail", {}, fakeLibrary("VH_FAKE_MAPI_SEND", "11"),
       same("ATTACHMENT_NOT_FOUND    "), same("The mail library refused the mail: ATTACHMENT_NOT_FOUND (code 11)."),
       "MAPI Transmit Error: 11\r\n"},
  };
  const std::string programs = getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plain.clear();
    boxes.clear();
    for (const char* log : {"MAPILog.txt", "Varnholt.PRN"}) fs::remove(path(log));
    int port = 0;
    if (!c.peer.empty()) {
      startPeer(c.peer);
      port = peerPort();
    }
    if (c.arrange) c.arrange();
    withClients({kSouthern}, [] { SendDetails(); });
    // Put back what a case changed.
    ReleaseMailLibrary();
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    setenv("PATH", programs.c_str(), 1);
    for (const char* variable : {"VH_FAKE_MAPI_LOGON", "VH_FAKE_MAPI_SEND"}) unsetenv(variable);
    fs::remove(conf);
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(settings() / "varnholt.conf",
               std::string("trading_mailbox = ") + kMailbox + "\ncopy_recipient = " + kCopy + "\n");

    const std::string told = c.told(port);
    EXPECT_EQ(plain, Lines{told});
    const std::string failure = c.failure ? c.failure(port) : told;
    EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(failure, "F7654321.ERG")});
    EXPECT_EQ(file("MAPILog.txt"), NotSentEntry(failure));
    EXPECT_EQ(exists("Varnholt.PRN") ? file("Varnholt.PRN") : "", c.problemLog);
  }
  EXPECT_TRUE(received().empty());
}

// What failed goes into MAPILog.txt on the one result line, whatever it
// holds: a line break in a path (here the mail settings') is a blank there.
TEST_F(MailSending, WhatFailedKeepsToItsLineInTheMailLog) {
  const fs::path odd = path("odd\r\nfolder");
  fs::create_directories(odd / "mail.conf");
  setenv("VARNHOLT_MAIL_CONFIG", (odd / "mail.conf").c_str(), 1);
  withClients({kSouthern}, [] { SendDetails(); });
  unsetenv("VARNHOLT_MAIL_CONFIG");
  const std::string told = "The mail settings file " + (odd / "mail.conf").string() + " is not a plain file.";
  EXPECT_EQ(plain, Lines{told});
  EXPECT_EQ(boxes, std::vector<Lines>{NotSentBox(told, "F7654321.ERG")});
  std::string oneLine = told;
  oneLine.replace(oneLine.find("\r\n"), 2, "  ");
  EXPECT_EQ(file("MAPILog.txt"), NotSentEntry(oneLine));
}

// The trading service's addresses are read before anything is made: a file
// of them that cannot be read is named with the reason, and nothing is sent
// or logged, never told as addresses not set.
TEST_F(MailSending, AddressesThatCannotBeReadAreToldSo) {
  startPeer();
  const fs::path addresses = settings() / "varnholt.conf";
  fs::remove(addresses);
  fs::create_symlink(addresses, addresses);
  withClients({kSouthern}, [] { SendDetails(); });
  EXPECT_EQ(boxes, (std::vector<Lines>{{"The trading service's mail addresses cannot be read from " +
                                            addresses.string() + ": Too many levels of symbolic links.",
                                        "Nothing was sent."}}));
  EXPECT_FALSE(exists("MAPILog.txt"));
  EXPECT_FALSE(exists("F7654321.ERG"));
  EXPECT_TRUE(received().empty());
}

// The program's end cuts a send to a stalled server short. Before the
// message's end went out nothing was sent, and the failure is told and logged
// as ever; after it the server may hold the mail, and the boxes and the log
// say it may or may not have been sent, so that it is checked before it is
// sent again.
TEST_F(MailSending, ASendCutShortAfterTheMessagesEndMayHaveBeenSent) {
  struct Case {
    const char* step;  // where the server stalls
    std::string told;  // the mail library's box, after "... was cut short"
    Lines box;         // then the mail layer's box; none: the box of a mail not sent
    std::string logged;
  };
  const Case cases[] = {
      {"DATA", ": the program was being closed.", {}, {}},
      {"message",
       " as the server was taking the message: the program was being closed. The mail may or may not have been sent: "
       "check that it arrived before sending it again.",
       {kPerhapsSent, kCheckFirst, "F7654321.ERG"}, kStamp + kPerhapsSentResult + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    plain.clear();
    boxes.clear();
    fs::remove(path("MAPILog.txt"));
    fs::remove(path("out/stalled.json"));
    startPeer({"--act", "stall", "--stall-at", c.step});
    // The end comes as the server stalls, from another thread, as the close's quit does.
    std::thread ending([&] {
      if (rt::testing::AwaitTrue([&] { return exists("out/stalled.json"); })) rt::os::EndHelperWaits();
    });
    withClients({kSouthern}, [] { SendDetails(); });
    ending.join();
    const std::string told =
        "The send to the mail server 127.0.0.1:" + std::to_string(peerPort()) + " was cut short" + c.told;
    EXPECT_EQ(plain, Lines{told});
    EXPECT_EQ(boxes, std::vector<Lines>{c.box.empty() ? NotSentBox(told, "F7654321.ERG") : c.box});
    EXPECT_EQ(file("MAPILog.txt"), c.logged.empty() ? NotSentEntry(told) : c.logged);
  }
}

// A close of the main window while the files go to the server: the send
// goes on to its end, since only the program's end, once decided, cuts it,
// and the close's bound waits for it.
// The box telling how it went is cancelled while the close waits for its
// question; should the user stay in the program, the close tells it then.
TEST_F(MailSending, ACloseDuringASendLetsItEndAndTellsHowItWentWhenTheUserStays) {
  startPeer({"--act", "stall", "--stall-at", "message", "--go-on"});
  WriteBytes(path("A7654321.ADT"), "data");
  std::atomic<rt::gui::EventQueue*> sending = nullptr;
  bool heldPastTheBound = false;  // the close's bound waits for the send
  std::string described;          // what the close's window says it waits for
  std::thread closing([&] {
    if (!rt::testing::AwaitTrue([&] { return exists("out/stalled.json"); })) return;
    sending.load()->postEndingClose(rt::Value("the main window"));
    heldPastTheBound = sending.load()->windingDown();
    described = sending.load()->windingDownWork().work.what;
    WriteBytes(path("out/go"), "");
  });
  Lines toldAfterStaying;
  int closeTaken = 0;
  withClients({kSouthern}, [&] {
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    sending = queue.get();
    SendFiles();
    closing.join();
    const auto mainLoopTake = [] {
      const rt::gui::MainLoopFetch mainLoop;
      rt::Value mp1, mp2, target;
      return rt::AppEvent(mp1, mp2, target, rt::Value(0));
    };
    // The main loop runs the close, whose question the user answers with
    // "Stay in the program".
    closeTaken = mainLoopTake();
    boxes.clear();
    util::TellKeptNews();
    toldAfterStaying = firstLines();
    mainLoopTake();  // back in the main loop: the close is over
  });
  EXPECT_EQ(closeTaken, rt::gui::event::kClose);
  EXPECT_TRUE(heldPastTheBound);
  // Whatever step the send stalls at (a connection never made included), the
  // window names no answer of a server.
  EXPECT_EQ(described, "the mail being sent");
  EXPECT_EQ(toldAfterStaying, Lines{"Files were sent to Trelvik."});
  EXPECT_EQ(plain, Lines{});
  EXPECT_EQ(file("MAPILog.txt"), kStamp + ("Files: " + path("A7654321.ADT")) + "\r\nFiles were sent to Trelvik.\r\n");
}

// A server that hangs up once it has the whole mail, its end included, may
// have taken it: the files are told and logged as perhaps sent, as after
// the program's end, never as a failure to send by hand, which could send
// them twice.
TEST_F(MailSending, AServerThatHangsUpOnceItHasTheWholeMailMayHaveTakenTheFiles) {
  const fs::path certificate = path("server");
  ASSERT_TRUE(testing_support::MakeCertificate(certificate, "IP:127.0.0.1"));
  WriteBytes(path("A7654321.ADT"), "data");
  const std::string attached = path("A7654321.ADT");
  withClients({kSouthern}, [&] {
    for (const std::string tls : {"none", "starttls"}) {
      SCOPED_TRACE(tls);
      plain.clear();
      boxes.clear();
      passing.clear();
      fs::remove(path("MAPILog.txt"));
      std::vector<std::string> options = {"--act", "stall", "--stall-at", "message", "--hang-up"};
      if (tls == "starttls") {
        for (const std::string& option : testing_support::StartTlsOptions(certificate)) options.push_back(option);
      }
      startPeer(options);
      WriteBytes(settings() / "mail.conf", testing_support::MailSettingsText(peerPort(), "127.0.0.1", tls) +
                                               "ca_file = " + certificate.string() + ".pem\n");
      SendFiles();
      EXPECT_EQ(plain, Lines{"The mail server 127.0.0.1:" + std::to_string(peerPort()) +
                             " stopped answering once it had the whole message: the connection was closed. The mail "
                             "may or may not have been sent: check that it arrived before sending it again."});
      EXPECT_EQ(boxes, (std::vector<Lines>{{kPerhapsSent, kCheckFirst, attached}}));
      EXPECT_EQ(file("MAPILog.txt"), kStamp + ("Files: " + attached) + "\r\n" + kPerhapsSentResult + "\r\n");
      EXPECT_EQ(passing, Lines{"Please Check that files were sent! 275"});
    }
  });
}

}  // namespace
}  // namespace client
