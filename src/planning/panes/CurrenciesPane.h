#pragma once

#include "shell/preferences/PreferencePane.h"

#include <QPointer>

#include <memory>

class CurrenciesController;
class CurrenciesView;

// The "Currencies" pane of the preferences window over the main context: its controller lives as long as
// the pane, its view is made when the window first shows it.
class CurrenciesPane : public PreferencePane {
public:
    CurrenciesPane();
    ~CurrenciesPane() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;

private:
    std::unique_ptr<CurrenciesController> controller_;
    QPointer<CurrenciesView> view_;
};
