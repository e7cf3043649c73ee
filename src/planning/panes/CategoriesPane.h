#pragma once

#include "shell/preferences/PreferencePane.h"

#include <QPointer>

#include <memory>

class CategoriesController;
class CategoriesView;

// The "Categories" pane of the preferences window over the main context: its controller lives as long as
// the pane, its view is made when the window first shows it.
class CategoriesPane : public PreferencePane {
public:
    CategoriesPane();
    ~CategoriesPane() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;
    void reloadData() override;

private:
    std::unique_ptr<CategoriesController> controller_;
    QPointer<CategoriesView> view_;
};
