#pragma once

#include <QDialog>

// A sheet: a dialog modal to its parent window only, ended with a return code (1 for okay, 0 for cancel)
// that finished() reports. Subclasses fill it and wire their buttons to okay() and cancel().
class SimpleSheetController : public QDialog {
    Q_OBJECT
public:
    static constexpr int okayCode = 1;
    static constexpr int cancelCode = 0;

    explicit SimpleSheetController(QWidget* parent = nullptr);

    // Shows the sheet over the window and returns at once.
    void showSheetOnWindow(QWidget* window);

public slots:
    void okay();
    void cancel();
};
