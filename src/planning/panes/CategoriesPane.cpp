/*
 * Joins a categories controller on the main context to a view made on the first call of view().
 * Alerts the controller asks for go to PaneServices through a lambda that reads view_ at that
 * moment: a sheet gets the view as its parent, another style gets null.
 */
#include "planning/panes/CategoriesPane.h"

#include "planning/panes/CategoriesController.h"
#include "planning/panes/CategoriesView.h"
#include "planning/panes/PaneServices.h"
#include "shell/preferences/PreferencesWindow.h"
#include "widgets/NamedImages.h"

CategoriesPane::CategoriesPane() {
    controller_ = std::make_unique<CategoriesController>(
        PaneServices::mainContext(),
        CategoriesController::Services{
            PaneServices::centralSave(),
            [this](const AlertRequest& request, CategoriesController::AlertStyle style) {
                return PaneServices::runAlert(
                    request, style == CategoriesController::AlertStyle::Sheet ? view_.data() : nullptr);
            }});
}

CategoriesPane::~CategoriesPane() {
    delete view_.data(); // before the controller it shows
}

QString CategoriesPane::title() const {
    return QStringLiteral("Categories");
}

QString CategoriesPane::identifier() const {
    return PreferencesWindow::kCategoriesPane;
}

QIcon CategoriesPane::image() const {
    return QIcon(NamedImages::path(QStringLiteral("categoriesIcon")));
}

QWidget* CategoriesPane::view() {
    // view_ is a QPointer, so it reads null once the view has been deleted elsewhere, and a new
    // view is then made over the same controller.
    if (!view_)
        view_ = new CategoriesView(*controller_);
    return view_;
}

void CategoriesPane::reloadData() {
    controller_->reloadData();
}
