/*
 * Asks whether to print by group or by category, then prints the chosen breakdown. The sheet holds
 * only a reference to the controller, which must outlive it, and reads the numbers when the person
 * confirms, not when the sheet opens. The document is built from that copy of the content.
 */
#include "reports/breakdown/BreakdownPrintSheet.h"

#include "platform/data/ObjectContext.h"
#include "print/PrintDocument.h"
#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownPrintLayout.h"
#include "widgets/Sheets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

BreakdownPrintSheet::BreakdownPrintSheet(BreakdownController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("BreakdownPrintSheet"));
    setWindowTitle(QStringLiteral("Print Breakdown"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Print the breakdown:"), this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    byGroup_ = new QRadioButton(QStringLiteral("By group"), this);
    byCategory_ = new QRadioButton(QStringLiteral("By category"), this);
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // there is always a choice.
    byGroup_->setChecked(true);
    layout->addWidget(byGroup_);
    layout->addWidget(byCategory_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Print…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    print->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &BreakdownPrintSheet::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
}

BreakdownPrintSheet* BreakdownPrintSheet::run(BreakdownController& controller, QWidget* window) {
    auto* sheet = new BreakdownPrintSheet(controller, window);
    // The sheet deletes itself once it ends, so callers must not keep the returned pointer beyond
    // that. Deletion is deferred because confirm is still running when it calls done.
    Sheets::begin(sheet, window, [sheet](int) { sheet->deleteLater(); });
    return sheet;
}

int BreakdownPrintSheet::tagOfSelectedRadioButton() const {
    return byGroup_->isChecked() ? ByGroup : ByCategory;
}

PrintDocument BreakdownPrintSheet::document(const BreakdownPrintContent& content, ObjectContext& context) {
    return PrintDocument(BreakdownPrintLayout::printRows(BreakdownPrintLayout::rows(content, context)),
                         content.title, BreakdownPrintLayout::summary(content.net));
}

void BreakdownPrintSheet::confirm() {
    const BreakdownPrintContent content = tagOfSelectedRadioButton() == ByGroup
                                              ? controller_.breakdownForPrint()
                                              : controller_.ungroupedBreakdownForPrint();
    // The window is noted before the sheet ends, so that the print panel opens on the window and
    // not on the closing sheet.
    QWidget* window = parentWidget();
    done(1);
    document(content, controller_.context()).printWithPanel(window);
}
