#pragma once

#include "print/PrintDocument.h"
#include "reports/breakdown/BreakdownPrintContent.h"

#include <QDialog>

class BreakdownController;
class ObjectContext;
class QRadioButton;

// The print sheet of the breakdown: by group (the default) or by category, then the print panel. The
// pages are laid out from the breakdown as it is when the person confirms.
class BreakdownPrintSheet : public QDialog {
    Q_OBJECT
public:
    enum Tag { ByGroup = 1, ByCategory = 2 };

    explicit BreakdownPrintSheet(BreakdownController& controller, QWidget* parent = nullptr);

    // Begins the sheet on the window; it deletes itself when it ends.
    static BreakdownPrintSheet* run(BreakdownController& controller, QWidget* window);

    int tagOfSelectedRadioButton() const;
    static PrintDocument document(const BreakdownPrintContent& content, ObjectContext& context);

    void confirm();

private:
    BreakdownController& controller_;
    QRadioButton* byGroup_;
    QRadioButton* byCategory_;
};
