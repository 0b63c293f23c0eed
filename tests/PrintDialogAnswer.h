// Answers the desktop's print dialog in a test, as the operator would: once
// the dialog is up, its lower half (where the pages are chosen) is opened,
// fill makes the choices, and Print is clicked; when fill returns false,
// the dialog is rejected instead.
#pragma once

#include <QApplication>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

class PrintDialogAnswer {
 public:
  explicit PrintDialogAnswer(std::function<bool(QPrintDialog&)> fill) {
    QObject::connect(&poll_, &QTimer::timeout, [this, fill] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll_.stop();
      seen = true;
      Click(*dialog, "Options");
      if (fill(*dialog)) Click(*dialog, "Print");
      else dialog->reject();
    });
    poll_.start(20);
  }

  bool seen = false;  // the dialog came up

 private:
  // The button whose first word is text ("Options >>", "Print").
  static void Click(QPrintDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
      if (b->text().remove('&').section(' ', 0, 0) == text) b->click();
  }

  QTimer poll_;
};
