#pragma once

#include <QWidget>

#include <memory>

class CurrenciesController;
class QComboBox;
class QLabel;
class QTableView;
namespace Ui {
class Currencies;
}

// The currencies pane's view (interface file "Currencies"): the home-currency pop-up, the table of the
// other currencies with their rates and the "Last Updated" line. Wiring only: the controller holds the
// state. Only a choice the person makes in the pop-up's list switches the home currency: keys and the
// wheel on the closed pop-up open the list instead of stepping through the currencies, since each step
// would be a switch that asks first.
class CurrenciesView : public QWidget {
    Q_OBJECT
public:
    explicit CurrenciesView(CurrenciesController& controller, QWidget* parent = nullptr);
    ~CurrenciesView() override;

    QComboBox* homeCurrencyPopup() const;
    QTableView* tableView() const;
    QLabel* lastUpdatedLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHomeCurrency();

    CurrenciesController& controller_;
    std::unique_ptr<Ui::Currencies> ui_;
};
