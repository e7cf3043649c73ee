/*
 * Lays out a small titled dialog with one line of text above a bar without text; nothing here
 * starts, measures or ends the work it stands for.
 */
#include "planning/budget/BudgetCreateProgressSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

BudgetCreateProgressSheet::BudgetCreateProgressSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BudgetCreateProgress"));
    setWindowTitle(QStringLiteral("New Budget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(10);
    auto* text = new QLabel(QStringLiteral("Generating your budget from your transaction history…"), this);
    // Plain text format stops the label from guessing whether its string is markup.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    progressIndicator_ = new QProgressBar(this);
    progressIndicator_->setRange(0, 0); // no share of the work is known: the bar only moves
    progressIndicator_->setTextVisible(false);
    layout->addWidget(progressIndicator_);
    setMinimumWidth(380);
}
