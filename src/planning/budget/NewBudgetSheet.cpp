#include "planning/budget/NewBudgetSheet.h"

#include "planning/budget/BudgetHelpSheet.h"
#include "planning/budget/NewBudgetController.h"
#include "platform/ui/Sheets.h"
#include "platform/ui/Workspace.h"
#include "shell/WebAddresses.h"

#include <QApplication>
#include <QPushButton>

namespace {
// The maker's help page on budgets, under the support page; empty when the site is not set.
QUrl budgetHelpPage() {
    QUrl page = WebAddresses::supportPage();
    if (!page.isEmpty())
        page.setPath(page.path() + QStringLiteral("/budget"));
    return page;
}
} // namespace

NewBudgetSheet::NewBudgetSheet(ObjectContext& context, QWidget* parent)
    : BudgetPeriodSheet(QStringLiteral("New Budget"), QStringLiteral("Create"), parent), context_(context) {
    setObjectName(QStringLiteral("NewBudgetSheet"));
    extraButton()->setText(QStringLiteral("Help"));
    connect(extraButton(), &QPushButton::clicked, this, [] { Workspace::openURL(budgetHelpPage()); });
}

void NewBudgetSheet::showOnWindow(QWidget* window) {
    parentWindow_ = window;
    extraButton()->setVisible(!budgetHelpPage().isEmpty());
    setFields(NewBudgetController::setupDefaultValues());
    Sheets::begin(this, window, [this](int returnCode) {
        if (returnCode == 1)
            generateBudget();
    });
}

void NewBudgetSheet::generateBudget() {
    // Estimating reads the whole history once per category: a busy cursor while it runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Budget* budget = NewBudgetController::generateBudget(fields(), context_);
    QApplication::restoreOverrideCursor();
    saveAndSelectInSidebar(budget);
    if (NewBudgetController::takeShouldShowHelp())
        BudgetHelpSheet::showSheetOnWindow(parentWindow_);
}
