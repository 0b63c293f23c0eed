// Print Help to a real CUPS queue through the desktop's print dialog: a
// private cupsd of the test's own, with a queue that writes each job as a
// PDF file, read back with pdftotext. Skipped where no cupsd can run.
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "PrintDialogAnswer.h"
#include "TestMain.h"
#include "platform/Printing.h"
#include "platform/TextArea.h"
#include "platform/testing/FakePrinting.h"
#include "shell/Help.h"

namespace {

const QString kQueue = "servalo";
const QString kPdfPrinterModel = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A cupsd with its configuration, spool, state and logs in a folder of its
// own, listening only on a socket there; its one queue writes each job to
// Job(). The clients, and the program's printing, find it through
// CUPS_SERVER.
struct PrivateCups {
  QTemporaryDir dir;
  QProcess daemon;

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Job() const { return Path("out/job.pdf"); }

  // Empty when running, or why not.
  QString Start() {
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin"});
    if (cupsd.isEmpty() || QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}).isEmpty())
      return "cupsd or lpadmin is not installed";
    if (!QFileInfo::exists(kPdfPrinterModel)) return kPdfPrinterModel + " is missing";
    if (!dir.isValid()) return "no temporary folder";
    // Filters may run as another user: they pass through the folder, and
    // write their output and temporary files where anyone can.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ReadGroup);
    for (const char* sub : {"spool", "cache", "state", "log", "ppd"}) QDir(dir.path()).mkpath(sub);
    for (const char* sub : {"spool/tmp", "out"}) {
      QDir(dir.path()).mkpath(sub);
      QFile::setPermissions(Path(sub), QFileDevice::Permissions(0x7777));
    }
    WriteFile("cupsd.conf", QString("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                    "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                    "</Location>\n")
                                .arg(Path("sock")));
    WriteFile("cups-files.conf", QString("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                         "FileDevice Yes\n")
                                     .arg(dir.path()));
    qputenv("CUPS_SERVER", Path("sock").toUtf8());
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(cupsd, {"-f", "-c", Path("cupsd.conf"), "-s", Path("cups-files.conf")});
    if (!daemon.waitForStarted(10000)) return "cupsd does not start";
    const QDeadlineTimer deadline(20000);
    while (Output("lpstat", {"-r"}).trimmed() != "scheduler is running") {
      if (deadline.hasExpired() || daemon.state() == QProcess::NotRunning)
        return "cupsd does not answer: " + QString::fromUtf8(daemon.readAll()) + ErrorLog();
      QTest::qWait(100);
    }
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start("lpadmin", {"-p", kQueue, "-E", "-v", "file://" + Job(), "-P", kPdfPrinterModel});
    if (!admin.waitForFinished(30000) || admin.exitCode() != 0)
      return "no queue: " + QString::fromUtf8(admin.readAll()) + ErrorLog();
    return QString();
  }

  ~PrivateCups() {
    if (daemon.state() == QProcess::NotRunning) return;
    daemon.terminate();
    if (!daemon.waitForFinished(10000)) daemon.kill();
    daemon.waitForFinished(5000);
  }

  void WriteFile(const QString& name, const QString& text) {
    QFile f(Path(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }

  QString ErrorLog() const {
    QFile log(Path("log/error_log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
  }

  // True once every job has left the queue.
  bool Idle() const { return Output("lpstat", {"-o", kQueue}).trimmed().isEmpty(); }
};

// The footers' numbers, page after page: the last "page N" of each page.
QString FooterNumbers(const QString& pdf) {
  QStringList numbers;
  const QStringList pages = Output("pdftotext", {"-layout", pdf, "-"}).split('\f', Qt::SkipEmptyParts);
  static const QRegularExpression footer(R"(\bpage (\d+)\b)");
  for (const QString& page : pages) {
    QString last;
    for (auto it = footer.globalMatch(page); it.hasNext();) last = it.next().captured(1);
    if (!last.isEmpty()) numbers << last;
  }
  return numbers.join(' ');
}

// A help text of six pages.
std::string SixPages() {
  std::string text;
  for (int i = 1; i <= 250; ++i) text += (i > 1 ? "\r" : "") + std::string("Row ") + std::to_string(i) + ".";
  return text;
}

}  // namespace

class CupsPrintingTest : public QObject {
  Q_OBJECT

  PrivateCups cups;

 private slots:
  void initTestCase() {
    const QString why = cups.Start();
    if (!why.isEmpty()) QSKIP(qPrintable("no private cupsd: " + why));
  }

  // Odd or even pages are those of the document's page numbers, taken from
  // the chosen range, then reversed when asked, whatever the queue does
  // with the job; copies are whole copies of that.
  void pageSetOnTheQueue_data() {
    QTest::addColumn<QString>("pageSet");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("pages");
    QTest::newRow("all") << "All Pages" << false << 0 << 0 << 1 << "1 2 3 4 5 6";
    QTest::newRow("odd") << "Odd Pages" << false << 0 << 0 << 1 << "1 3 5";
    QTest::newRow("even") << "Even Pages" << false << 0 << 0 << 1 << "2 4 6";
    QTest::newRow("odd, reversed") << "Odd Pages" << true << 0 << 0 << 1 << "5 3 1";
    QTest::newRow("even, reversed") << "Even Pages" << true << 0 << 0 << 1 << "6 4 2";
    QTest::newRow("1 to 4, odd, reversed") << "Odd Pages" << true << 1 << 4 << 1 << "3 1";
    QTest::newRow("2 to 5, odd") << "Odd Pages" << false << 2 << 5 << 1 << "3 5";
    QTest::newRow("2 to 5, even, reversed") << "Even Pages" << true << 2 << 5 << 1 << "4 2";
    QTest::newRow("odd, reversed, two copies") << "Odd Pages" << true << 0 << 0 << 2 << "5 3 1 5 3 1";
  }
  void pageSetOnTheQueue() {
    QFETCH(QString, pageSet);
    QFETCH(bool, reverse);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QString, pages);
    AppFixture f;
    RuntimeSetPrinterDialog(nullptr);
    HelpInstance().TextArea1().Text(SixPages());
    QFile::remove(cups.Job());
    QString problem;
    PrintDialogAnswer answer([&](QPrintDialog& dialog) {
      auto* printers = dialog.findChild<QComboBox*>("printers");
      const int queue = printers ? printers->findText(kQueue) : -1;
      if (queue < 0) problem = "the queue is not offered";
      else printers->setCurrentIndex(queue);
      auto* set = dialog.findChild<QComboBox*>("pageSetCombo");
      const int chosen = set ? set->findText(pageSet) : -1;
      if (chosen < 0 || !set->isEnabled()) problem = "no page set " + pageSet;
      else set->setCurrentIndex(chosen);
      if (from > 0) {
        dialog.findChild<QRadioButton*>("printRange")->click();
        dialog.findChild<QSpinBox*>("from")->setValue(from);
        dialog.findChild<QSpinBox*>("to")->setValue(to);
      }
      dialog.findChild<QSpinBox*>("copies")->setValue(copies);
      dialog.findChild<QCheckBox*>("reverse")->setChecked(reverse);
      return problem.isEmpty();
    });
    QVERIFY(f.app.FilePrint_Action());
    QVERIFY(answer.seen);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(f.dialogs.messages.empty());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cups.Job()) && cups.Idle(), 60000);
    QCOMPARE(FooterNumbers(cups.Job()), pages);
  }
};

SERVALO_TEST_MAIN(CupsPrintingTest)
#include "tst_cups_printing.moc"
