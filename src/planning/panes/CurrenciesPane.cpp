/*
 * Joins a currencies controller on the main context to a view made on the first call of view().
 * The controller gets the central save and an alert function that reads view_ when called, so an
 * alert asked for before the view exists simply has no parent.
 */
#include "planning/panes/CurrenciesPane.h"

#include "planning/panes/CurrenciesController.h"
#include "planning/panes/CurrenciesView.h"
#include "planning/panes/PaneServices.h"
#include "shell/preferences/PreferencesWindow.h"
#include "widgets/NamedImages.h"

CurrenciesPane::CurrenciesPane()
    : controller_(std::make_unique<CurrenciesController>(
          PaneServices::mainContext(),
          CurrenciesController::Services{PaneServices::centralSave(), [this](const AlertRequest& request) {
                                             return PaneServices::runAlert(request, view_.data());
                                         }})) {}

CurrenciesPane::~CurrenciesPane() {
    delete view_.data(); // before the controller it shows
}

QString CurrenciesPane::title() const {
    return QStringLiteral("Currencies");
}

QString CurrenciesPane::identifier() const {
    return PreferencesWindow::kCurrenciesPane;
}

QIcon CurrenciesPane::image() const {
    return QIcon(NamedImages::path(QStringLiteral("currencyIcon")));
}

QWidget* CurrenciesPane::view() {
    // The QPointer turns null if the view is deleted elsewhere; the next call then makes a new
    // view over the same controller.
    if (!view_)
        view_ = new CurrenciesView(*controller_);
    return view_;
}
