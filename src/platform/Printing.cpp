#include "platform/Printing.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileReplacement.h"
#include "platform/Window.h"
#include "platform/internal/Native.h"
#include "platform/internal/PrintModule.h"

namespace {

constexpr double kBoxWidth = 540, kBoxHeight = 720;
// The least margin kept around a box that had to be scaled down.
constexpr double kLeastMargin = 18;

constexpr const char* kNotOpened = "The printer could not be opened. Nothing was printed.";
constexpr const char* kNotWritten = "The pages could not be written. Nothing was printed.";
constexpr const char* kNoPages = "The chosen pages do not exist. Nothing was printed.";

// What the operator is told about a PDF file, named as they chose it.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string RefusalText(const std::string& path, const ReplaceRefusal& r) {
  std::string why;
  switch (r.why) {
    case ReplaceRefusal::Why::NotRegular: why = "it is not a regular file"; break;
    case ReplaceRefusal::Why::NoFolder: why = "the folder " + Quoted(r.folder) + " does not exist"; break;
    default: why = std::strerror(r.error); break;
  }
  return "The pages cannot be written to " + Quoted(path) + ": " + why + ". Nothing was printed.";
}

std::string NotWrittenText(const std::string& path) {
  return "The pages could not be written to " + Quoted(path) + ". Nothing was printed.";
}

// Written in place, a PDF cut short cannot be taken back.
std::string BrokenText(const std::string& path) {
  return "The pages could not be written whole to " + Quoted(path) + ": the file is left incomplete.";
}

// True when the PDF file was written whole: the trailer at its end points
// at the cross-reference table, and every object stands where the table
// says. A write that failed part way (a full disk, a file size limit)
// leaves either no trailer or objects away from their places.
bool IsWholePdf(const QByteArray& pdf) {
  if (!pdf.startsWith("%PDF-")) return false;
  static const QRegularExpression tail(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
  const QRegularExpressionMatch end = tail.match(QString::fromLatin1(pdf.right(64)));
  if (!end.hasMatch()) return false;
  bool ok = false;
  const qsizetype xref = end.captured(1).toLongLong(&ok);
  if (!ok || xref <= 0 || xref >= pdf.size() || pdf.mid(xref, 4) != "xref") return false;
  // Subsections "first count", each followed by count entries
  // "offset generation n|f", up to the trailer.
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  int at = 1;
  int objects = 0;
  while (at < lines.size() && !lines[at].startsWith("trailer")) {
    const QList<QByteArray> head = lines[at++].simplified().split(' ');
    if (head.size() != 2) return false;
    const int first = head[0].toInt(&ok);
    if (!ok) return false;
    const int count = head[1].toInt(&ok);
    if (!ok || count < 0 || at + count > lines.size()) return false;
    for (int i = 0; i < count; ++i) {
      const QList<QByteArray> entry = lines[at++].simplified().split(' ');
      if (entry.size() != 3) return false;
      if (entry[2] != "n") continue;
      const qsizetype offset = entry[0].toLongLong(&ok);
      if (!ok || offset <= 0 || offset >= xref) return false;
      const QByteArray object = QByteArray::number(first + i) + ' ' + QByteArray::number(entry[1].toInt()) + " obj";
      if (pdf.mid(offset, object.size()) != object) return false;
      ++objects;
    }
  }
  return at < lines.size() && objects > 0;
}

bool IsWholePdfFile(const std::string& path) {
  std::string bytes;
  return RuntimeFileSystem().ReadStart(path, std::numeric_limits<size_t>::max(), bytes) &&
         IsWholePdf(QByteArray::fromStdString(bytes));
}

QSizeF SheetOf(const PrinterSetup* setup) {
  if (setup && setup->PageWidth > 0 && setup->PageHeight > 0) return QSizeF(setup->PageWidth, setup->PageHeight);
  return QSizeF();
}

class DesktopPrinterDialog : public IPrinterDialog {
 public:
  std::unique_ptr<Graphics> OpenPrinterDialog(const PrinterSetup* setup, Window* parent) override {
    QWidget* over = parent ? static_cast<QWidget*>(parent->Native()) : QApplication::activeWindow();
    PrintSupport* support = RuntimePrintSupport();
    if (!support) {
      RuntimeMsgBox("Printing is not available: the printing support could not be loaded.");
      return nullptr;
    }
    std::unique_ptr<PrintJob> job = support->AskDesktop(over, SheetOf(setup));
    if (!job) return nullptr;
    auto surface = std::make_unique<PrinterGraphics>(std::move(job));
    if (!surface->Active()) return nullptr;  // the surface has said why
    return surface;
  }
};

IPrinterDialog* installed = nullptr;

// The pages to print, from 0, in the order they go out: the chosen range
// of the pages drawn, only its odd or even page numbers when asked,
// reversed when asked, each copy whole after the other or each page as
// often as there are copies.
std::vector<size_t> PageSequence(size_t drawn, const PrintChoices& c) {
  std::vector<size_t> chosen;
  const size_t from = c.FromPage > 0 ? size_t(c.FromPage) : 1;
  const size_t to = c.ToPage > 0 ? std::min(size_t(c.ToPage), drawn) : drawn;
  for (size_t page = from; page <= to; ++page) {
    const bool odd = page % 2 == 1;
    if ((c.Pages == PageSet::Odd && !odd) || (c.Pages == PageSet::Even && odd)) continue;
    chosen.push_back(page - 1);
  }
  if (c.LastPageFirst) std::reverse(chosen.begin(), chosen.end());
  const size_t copies = size_t(std::max(c.Copies, 1));
  std::vector<size_t> sequence;
  sequence.reserve(chosen.size() * copies);
  if (c.Collate) {
    for (size_t copy = 0; copy < copies; ++copy) sequence.insert(sequence.end(), chosen.begin(), chosen.end());
  } else {
    for (size_t page : chosen) sequence.insert(sequence.end(), copies, page);
  }
  return sequence;
}

// Every page once, first page first: what the program draws goes out as
// it is drawn.
bool AsDrawn(const PrintChoices& c) {
  return c.Copies <= 1 && !c.LastPageFirst && c.FromPage <= 0 && c.ToPage <= 0 && c.Pages == PageSet::All;
}

}  // namespace

struct PrinterGraphics::Impl {
  std::unique_ptr<PrintJob> job;
  std::string pdf;  // the PDF file the operator chose; empty for a printer
  std::unique_ptr<FileReplacement> file;  // the program's file for it
  QPainter painter;
  PrintChoices choices;
  bool kept = false;  // pages are kept until the surface is released
  bool failed = false;  // the destination could not be opened
  std::vector<std::vector<std::function<void(QPainter&)>>> pages;
};

PrinterGraphics::PrinterGraphics(std::unique_ptr<PrintJob> job) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.job = std::move(job);
  d.pdf = QFile::encodeName(d.job->PdfDestination()).toStdString();
  if (!d.pdf.empty()) {
    ReplaceRefusal refusal;
    d.file = FileReplacement::Open(d.pdf, FileReplacement::Writer::ByName, /*createFolder=*/false, refusal);
    if (!d.file) {
      d.failed = true;
      RuntimeMsgBox(RefusalText(d.pdf, refusal));
      return;
    }
    d.job->WritePdfTo(QFile::decodeName(QByteArray::fromStdString(d.file->WritePath())));
  }
  d.choices = d.job->Choices();
  d.kept = !AsDrawn(d.choices);
  if (d.kept) {
    // The printer is opened when the pages go out: a range that holds none
    // of them then prints nothing at all.
    d.pages.emplace_back();
  } else if (!Begin()) {
    d.failed = true;
    GiveUp(NotOpenedText());
  }
}

PrinterGraphics::~PrinterGraphics() {
  Impl& d = *impl_;
  if (d.failed) return;  // nothing was drawn, and the operator was told why
  if (d.kept) {
    PrintKeptPages();
    return;
  }
  d.painter.end();
  Complete();
}

// Nothing goes out: the pages, the file and the painter are given up, and
// the operator is told why.
void PrinterGraphics::GiveUp(const std::string& why) {
  Impl& d = *impl_;
  if (d.painter.isActive()) d.painter.end();
  if (d.file) d.file->Discard();
  RuntimeMsgBox(why);
}

std::string PrinterGraphics::NotOpenedText() const {
  return impl_->pdf.empty() ? kNotOpened : NotWrittenText(impl_->pdf);
}

// After the painter has ended: the pages to the printer, or the PDF file,
// whole and on the disk, in the destination's place.
void PrinterGraphics::Complete() {
  Impl& d = *impl_;
  const bool printed = d.job->Finish();
  if (!d.file) {
    if (!printed) RuntimeMsgBox(kNotWritten);
    return;
  }
  FileReplacement& file = *d.file;
  if (printed && file.Commit([&file] { return IsWholePdfFile(file.WritePath()); })) return;
  file.Discard();
  RuntimeMsgBox(file.InPlace() ? BrokenText(d.pdf) : NotWrittenText(d.pdf));
}

bool PrinterGraphics::Active() const { return !impl_->failed; }

bool PrinterGraphics::Begin() {
  if (!impl_->painter.begin(impl_->job->Device())) return false;
  PlacePageBox();
  return true;
}

QPainter& PrinterGraphics::Painter() { return impl_->painter; }

QPaintDevice* PrinterGraphics::Device() { return impl_->job->Device(); }

void PrinterGraphics::Paint(std::function<void(QPainter&)> draw) {
  if (!Active()) return;
  if (impl_->kept) impl_->pages.back().push_back(std::move(draw));
  else draw(impl_->painter);
}

void PrinterGraphics::NextPage() {
  if (!Active()) return;
  if (impl_->kept) {
    impl_->pages.emplace_back();
    return;
  }
  impl_->job->NewPage();
  PlacePageBox();
}

void PrinterGraphics::PrintKeptPages() {
  Impl& d = *impl_;
  const std::vector<size_t> sequence = PageSequence(d.pages.size(), d.choices);
  if (sequence.empty()) {
    GiveUp(kNoPages);
    return;
  }
  if (!Begin()) {
    GiveUp(NotOpenedText());
    return;
  }
  for (size_t i = 0; i < sequence.size(); ++i) {
    if (i > 0) {
      d.job->NewPage();
      PlacePageBox();
    }
    for (const auto& draw : d.pages[sequence[i]]) draw(d.painter);
  }
  d.painter.end();
  Complete();
}

// The box's origin and scale on the sheet, set again on every page.
void PrinterGraphics::PlacePageBox() {
  const double dpi = impl_->job->Resolution();
  const QRectF sheet = impl_->job->Sheet();
  const double sheetW = sheet.width() * 72.0 / dpi, sheetH = sheet.height() * 72.0 / dpi;
  double scale = 1.0;
  if (sheetW < kBoxWidth + 2 * kLeastMargin || sheetH < kBoxHeight + 2 * kLeastMargin)
    scale = std::min((sheetW - 2 * kLeastMargin) / kBoxWidth, (sheetH - 2 * kLeastMargin) / kBoxHeight);
  scale = std::max(scale, 0.05);
  QPainter& p = impl_->painter;
  p.resetTransform();
  p.scale(dpi / 72.0, dpi / 72.0);
  p.translate((sheetW - kBoxWidth * scale) / 2, (sheetH - kBoxHeight * scale) / 2);
  p.scale(scale, scale);
}

std::unique_ptr<PrinterGraphics> RuntimeNewPdfPageSurface(const std::string& path, const PrinterSetup* setup,
                                                          const PrintChoices& choices) {
  PrintSupport* support = RuntimePrintSupport();
  if (!support) return nullptr;
  const PrinterSetup letter;
  auto surface =
      std::make_unique<PrinterGraphics>(support->NewPdfJob(ToQ(path), SheetOf(setup ? setup : &letter), choices));
  if (!surface->Active()) return nullptr;
  return surface;
}

IPrinterDialog& RuntimePrinterDialog() {
  static DesktopPrinterDialog desktop;
  return installed ? *installed : desktop;
}

void RuntimeSetPrinterDialog(IPrinterDialog* service) { installed = service; }

std::unique_ptr<Graphics> RuntimeOpenPrinterDialog(const PrinterSetup* setup, Window* parent) {
  return RuntimePrinterDialog().OpenPrinterDialog(setup, parent);
}
