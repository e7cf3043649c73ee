#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The seam of the print panel: the person chooses the printer and its settings, or cancels.
class PrintDialogs {
public:
    // True when the person chose to print; `printer` then holds the choice. A sheet on `parent`'s window
    // when given.
    static bool run(QPrinter& printer, QWidget* parent = nullptr);
    // Tests: the answerer sets up the printer (a PDF file, say) and answers instead of a person.
    static void setAnswererForTesting(std::function<bool(QPrinter&)> answerer);
};
