// A CUPS scheduler of the test's own for tests that print through a real
// queue: started in a temporary folder, listening on a socket there, with one
// queue whose backend keeps what it receives in a file (and the copies asked
// for beside it). When the scheduler cannot run the tests skip, except in CI
// (CI=true), whose machines are set up to run them: there they fail.
// Include it in one test program of its own: it points every CUPS call of
// the process at this scheduler.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace rt::test {


inline constexpr char kQueue[] = "varnholt_test";

inline bool WaitFor(auto condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QThread::msleep(100);
  }
  return true;
}

inline void WriteFile(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

class CupsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QFileInfo::exists("/usr/sbin/cupsd")) return skip("no CUPS scheduler installed (Debian package cups)");
    if (geteuid() != 0) return skip("the scheduler needs root to start");
    dir_ = std::make_unique<QTemporaryDir>();
    const QString d = dir_->path();
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup);
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "out", "bin", "bin/backend"}) QDir(d).mkdir(sub);
    // The scheduler's programs, with one backend of our own that keeps what it is sent.
    for (const char* part : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"}) {
      QFile::link(QString("/usr/lib/cups/") + part, d + "/bin/" + part);
    }
    WriteFile(d + "/bin/backend/capture",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "echo \"$4\" > \"$out.copies\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n");
    QFile::setPermissions(d + "/bin/backend/capture", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* open : {"tmp", "out"}) QFile::setPermissions(d + "/" + open, QFileDevice::Permissions(0x7777));
    socket_ = d + "/cups.sock";
    WriteFile(d + "/cupsd.conf", QString("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         "</Policy>\n")
                                     .arg(socket_));
    WriteFile(d + "/cups-files.conf",
              QString("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                      "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                      "Printcap %1/printcap\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                      "Sandboxing Relaxed\n")
                  .arg(d));
    scheduler_.start("/usr/sbin/cupsd", {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!scheduler_.waitForStarted(5000) || !WaitFor([&] { return QFileInfo::exists(socket_); }, 10000)) {
      return skip("the scheduler did not start: " + scheduler_.readAllStandardError().toStdString());
    }
    // Every CUPS call of this process, Qt's included, goes to this scheduler.
    setenv("CUPS_SERVER", socket_.toLocal8Bit().constData(), 1);
    output_ = d + "/out/job.pdf";
    QProcess admin;
    admin.start("lpadmin", {"-p", kQueue, "-E", "-v", "capture:" + output_});
    admin.waitForFinished(15000);
    if (admin.exitCode() != 0) return skip("the test queue could not be added: " + admin.readAllStandardError().toStdString());
    running_ = true;
  }

  void TearDown() override {
    if (scheduler_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(scheduler_.processId()), SIGTERM);
      scheduler_.waitForFinished(5000);
    }
    dir_.reset();
  }

  static inline bool running_ = false;
  static inline std::string why_;
  static inline QString output_;

 private:
  void skip(const std::string& why) { why_ = why; }

  std::unique_ptr<QTemporaryDir> dir_;
  QString socket_;
  QProcess scheduler_;
};

class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CupsEnvironment::running_) return;
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "CUPS scheduler unavailable in CI: " << CupsEnvironment::why_;
    GTEST_SKIP() << "CUPS test skipped: " << CupsEnvironment::why_;
  }
};

}  // namespace rt::test
