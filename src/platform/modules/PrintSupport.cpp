// The printing module: Qt's printer and print dialog.
#include <QEvent>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "platform/internal/PrintModule.h"

namespace {

// Qt's print dialog hands a CUPS printer's page set (odd or even pages) to
// CUPS as the job option "page-set", which CUPS applies by position in the
// job as sent: after the program has taken the range and reversed the
// order, that picks the wrong pages. The program picks them itself, by
// their page numbers, so the option is taken out of the job here. Qt keeps
// a job's CUPS options, each name followed by its value, under a print
// engine property that has no public name.
constexpr auto kCupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

PageSet TakePageSetFromTheJob(QPrinter& printer) {
  QPrintEngine* engine = printer.printEngine();
  QStringList options = engine->property(kCupsJobOptions).toStringList();
  PageSet pages = PageSet::All;
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] != QLatin1String("page-set")) continue;
    if (options[i + 1] == QLatin1String("odd")) pages = PageSet::Odd;
    if (options[i + 1] == QLatin1String("even")) pages = PageSet::Even;
    options.remove(i, 2);
    engine->setProperty(kCupsJobOptions, options);
    break;
  }
  // For a range that starts on an even page the dialog swaps odd and even,
  // since CUPS would count the range's first page as page 1: undone, to
  // have the operator's choice.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() % 2 == 0) {
    if (pages == PageSet::Odd) pages = PageSet::Even;
    else if (pages == PageSet::Even) pages = PageSet::Odd;
  }
  return pages;
}

// The dialog opens over the window it belongs to, which may sit at the
// bottom of the screen, and grows downwards when the operator opens its
// lower half (the range and the copies): it is moved back onto the screen.
class KeepOnScreen : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Resize && event->type() != QEvent::Show) return false;
    auto* dialog = static_cast<QWidget*>(watched);
    const QScreen* screen = dialog->screen();
    if (!screen || !dialog->isVisible()) return false;
    const QRect room = screen->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    QPoint corner = frame.topLeft();
    corner.setX(std::max(room.left(), std::min(corner.x(), room.right() + 1 - frame.width())));
    corner.setY(std::max(room.top(), std::min(corner.y(), room.bottom() + 1 - frame.height())));
    if (corner != frame.topLeft()) dialog->move(corner);
    return false;
  }
};

class QtPrintJob : public PrintJob {
 public:
  QtPrintJob() : printer_(QPrinter::HighResolution) {}

  QPrinter& Printer() { return printer_; }

  // One device unit is one point: the printer works at 72 dots per inch.
  // Text and lines stay vectors in the job, so nothing is lost by it.
  void PrepareForPoints(QSizeF sheet) {
    SetSheet(sheet);
    printer_.setResolution(72);
    printer_.setFullPage(true);  // the origin at the sheet's corner; the box is placed by hand
  }

  void SetSheet(QSizeF sheet) {
    if (sheet.width() > 0 && sheet.height() > 0) printer_.setPageSize(QPageSize(sheet, QPageSize::Point));
  }

  QString PdfDestination() const override {
    return printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName() : QString();
  }
  void WritePdfTo(const QString& path) override { printer_.setOutputFileName(path); }

  QPaintDevice* Device() override { return &printer_; }
  bool NewPage() override { return printer_.newPage(); }
  double Resolution() const override { return printer_.resolution(); }
  QRectF Sheet() const override { return printer_.paperRect(QPrinter::DevicePixel); }

  PrintChoices Choices() const override {
    PrintChoices c;
    // A printer that makes copies itself has been told how many.
    c.Copies = printer_.supportsMultipleCopies() ? 1 : printer_.copyCount();
    c.Collate = printer_.collateCopies();
    c.LastPageFirst = printer_.pageOrder() == QPrinter::LastPageFirst;
    if (printer_.printRange() == QPrinter::PageRange) {
      c.FromPage = printer_.fromPage();
      c.ToPage = printer_.toPage();
    }
    c.Pages = pages_;
    return c;
  }

  void SetPages(PageSet pages) { pages_ = pages; }

  bool Finish() override { return printer_.printerState() != QPrinter::Error; }

 private:
  QPrinter printer_;
  PageSet pages_ = PageSet::All;  // no printer setting holds it: the program picks the pages
};

class QtPrintSupport : public PrintSupport {
 public:
  std::unique_ptr<PrintJob> NewPdfJob(const QString& path, QSizeF sheet, const PrintChoices& choices) override {
    auto job = std::make_unique<QtPrintJob>();
    QPrinter& printer = job->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCopyCount(choices.Copies);
    printer.setCollateCopies(choices.Collate);
    printer.setPageOrder(choices.LastPageFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
    if (choices.FromPage > 0 || choices.ToPage > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(choices.FromPage, choices.ToPage);
    }
    job->SetPages(choices.Pages);
    job->PrepareForPoints(sheet);
    return job;
  }

  std::unique_ptr<PrintJob> AskDesktop(QWidget* over, QSizeF sheet) override {
    auto job = std::make_unique<QtPrintJob>();
    job->SetSheet(sheet);
    {
      KeepOnScreen keeper;
      QPrintDialog dialog(&job->Printer(), over);
      dialog.installEventFilter(&keeper);
      // The range, copies, collation and order apply to a PDF file as to a
      // printer: the program carries out what the printer does not. There
      // is no selection or current page to print.
      dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
      dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
      dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
      dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
      if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    job->SetPages(TakePageSetFromTheJob(job->Printer()));
    job->PrepareForPoints(QSizeF());
    return job;
  }
};

}  // namespace

SERVALO_MODULE_ENTRY(print) {
  static QtPrintSupport support;
  return &support;
}
