/*
 * Takes a new budget from the filled sheet to a saved, selected one. Accepting the sheet starts
 * the estimator and a delay timer; whichever finishes first decides whether the progress sheet
 * appears. The result arrives in estimated, which may hold it back for the progress sheet's
 * minimum time, and finishedGeneratingBudget then inserts the budget. The flag generating_ is set
 * for this whole stretch and keeps the sheet from being opened again.
 */
#include "planning/budget/NewBudgetSheet.h"

#include "planning/budget/BudgetCreateProgressSheet.h"
#include "planning/budget/BudgetHelpSheet.h"
#include "planning/budget/NewBudgetController.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "shell/WebAddresses.h"
#include "widgets/Sheets.h"
#include "widgets/Workspace.h"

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
    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(kProgressDelay);
    connect(&progressDelay_, &QTimer::timeout, this, &NewBudgetSheet::showProgressSheet);
}

NewBudgetSheet::~NewBudgetSheet() {
    // The estimator's callback captures this sheet, so a running estimate is waited for before the
    // members go.
    estimator_.waitForDone();
}

void NewBudgetSheet::showOnWindow(QWidget* window) {
    if (generating_)
        return;
    parentWindow_ = window;
    extraButton()->setVisible(!budgetHelpPage().isEmpty());
    setFields(NewBudgetController::setupDefaultValues());
    Sheets::begin(this, window, [this](int returnCode) {
        if (returnCode == 1)
            generateBudget();
    });
}

void NewBudgetSheet::generateBudget() {
    generating_ = true;
    // The fields and the day are fixed here, so the estimate and the budget inserted later rest on
    // the same values even if midnight passes between.
    generated_ = fields();
    today_ = Date::today_DL();
    progressDelay_.start();
    // The estimate reads the saved past; nothing is inserted until it is in, so no save meanwhile can
    // write a budget without its limits.
    estimator_.start(
        context_.store().shared_from_this(), today_, NewBudgetController::daysOf(generated_),
        [this](const std::optional<BudgetEstimator::Estimates>& estimates) { estimated(estimates); });
}

void NewBudgetSheet::showProgressSheet() {
    // Made on first need and used again for later budgets.
    if (!progressSheet_)
        progressSheet_ = new BudgetCreateProgressSheet(parentWindow_ ? parentWindow_->window() : nullptr);
    progressShown_.start();
    Sheets::begin(progressSheet_, parentWindow_, {});
}

void NewBudgetSheet::estimated(const std::optional<BudgetEstimator::Estimates>& estimates) {
    // An estimate that is in before the delay runs out stops the timer, and the progress sheet
    // never shows.
    progressDelay_.stop();
    if (progressSheet_ && progressSheet_->isVisible()) {
        // For an estimate of 700 ms, the sheet appears at 500 and has been up for 200, so the
        // finish waits another 300.
        const auto remaining = kProgressMinimum - std::chrono::milliseconds(progressShown_.elapsed());
        if (remaining.count() > 0) {
            // The estimates are captured by copy, as the reference may not outlive this call.
            QTimer::singleShot(remaining, this, [this, estimates] { finishedGeneratingBudget(estimates); });
            return;
        }
    }
    finishedGeneratingBudget(estimates);
}

void NewBudgetSheet::finishedGeneratingBudget(const std::optional<BudgetEstimator::Estimates>& estimates) {
    if (progressSheet_ && progressSheet_->isVisible())
        progressSheet_->done(1);
    // Cleared here and not in estimated, so the added wait is still covered.
    generating_ = false;
    // Estimates that could not be read off the main thread (no context could be opened) are taken here.
    Budget* budget = NewBudgetController::generateBudget(generated_, estimates, today_, context_);
    saveAndSelectInSidebar(budget);
    if (NewBudgetController::takeShouldShowHelp() && parentWindow_)
        BudgetHelpSheet::showSheetOnWindow(parentWindow_);
}
