/*
 * Gets the print settings from the test answerer when one is set, else from a blocking dialog that
 * works directly on the caller's printer.
 */
#include "widgets/PrintDialogs.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {
std::function<bool(QPrinter&)> testAnswerer;
}

void PrintDialogs::setAnswererForTesting(std::function<bool(QPrinter&)> answerer) {
    testAnswerer = std::move(answerer);
}

bool PrintDialogs::run(QPrinter& printer, QWidget* parent) {
    if (testAnswerer)
        return testAnswerer(printer);
    QPrintDialog dialog(&printer, parent ? parent->window() : nullptr);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}
