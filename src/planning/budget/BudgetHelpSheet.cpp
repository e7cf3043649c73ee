/*
 * Builds a modal-style explanation from a title view, a wrapped paragraph and one OK button, and
 * ties its lifetime to the sheet's end. showSheetOnWindow() creates the sheet and passes it to
 * Sheets::begin with a callback that disposes of it, so callers may use the returned pointer only
 * while the sheet is up.
 */
#include "planning/budget/BudgetHelpSheet.h"

#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BudgetHelpSheet::BudgetHelpSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BudgetHelp"));
    auto* layout = new QVBoxLayout(this);
    titleView_ = new ModalTitleView(this);
    titleView_->setTitle(QStringLiteral("Your Budget"));
    titleView_->setSubtitle(
        QStringLiteral("Tovalinder has generated a budget based on your transaction history."));
    layout->addWidget(titleView_);
    auto* text = new QLabel(
        QStringLiteral("Each category's limit is its average spending or income per day over the past year, "
                       "times the days of this budget. Click a category's name or limit to change it, or its "
                       "bar to see its transactions. Categories without a limit or activity are gathered "
                       "under \"Not Budgeted\"."),
        this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setContentsMargins(20, 8, 20, 8);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 12);
    // The stretch takes up the free width and pushes the button to the right edge.
    buttons->addStretch();
    auto* okay = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK also answers the Return key.
    okay->setDefault(true);
    buttons->addWidget(okay);
    layout->addLayout(buttons);
    setMinimumWidth(440);
    connect(okay, &QPushButton::clicked, this, [this] { done(1); });
}

BudgetHelpSheet* BudgetHelpSheet::showSheetOnWindow(QWidget* window) {
    auto* sheet = new BudgetHelpSheet(window);
    // The result is ignored, as there is nothing to choose. Deletion is deferred because the
    // callback may run while the sheet is still handling its own click.
    Sheets::begin(sheet, window, [sheet](int) { sheet->deleteLater(); });
    return sheet;
}
