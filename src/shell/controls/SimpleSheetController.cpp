#include "shell/controls/SimpleSheetController.h"

SimpleSheetController::SimpleSheetController(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
}

void SimpleSheetController::showSheetOnWindow(QWidget* window) {
    if (window && parentWidget() != window)
        setParent(window->window(), windowFlags());
    setWindowModality(Qt::WindowModal);
    open();
}

void SimpleSheetController::okay() {
    done(okayCode);
}

void SimpleSheetController::cancel() {
    done(cancelCode);
}
