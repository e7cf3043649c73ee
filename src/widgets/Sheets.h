#pragma once

#include <functional>

class QDialog;
class QWidget;

// A sheet: a dialog that is modal to one window only, shown without blocking, and ended with a return
// code (QDialog::done). The completion runs once with that code when the dialog ends; the dialog is not
// deleted, so the caller that keeps a controller keeps its sheet.
class Sheets {
public:
    static void begin(QDialog* sheet, QWidget* window, std::function<void(int returnCode)> completion);
};
