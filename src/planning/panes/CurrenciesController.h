#pragma once

#include "planning/panes/CurrencyListModel.h"
#include "platform/data/Predicate.h"
#include "widgets/Alerts.h"

#include <QObject>

#include <functional>

class ObjectContext;
struct ChangeSet;

// The currencies pane's state and its calls into the data model, on the main context, main thread only:
// the pop-up of every currency with the home currency on top, the table of the others with their rates
// against the home currency, and the time of the last rate update.
//
// Choosing another home currency asks first, since budget limits keep their numbers and are read in the
// new currency from then on (stored amounts are never converted; every screen recomputes its
// home-currency figures). Confirmed, the settings record takes the code, the central save saves it and
// "RefreshAllViews" goes out with this controller as sender; cancelled, nothing changes and the pop-up
// shows the home currency again. Nothing is changed while the question is up.
//
// Both lists follow the change feed (a rate download, a merge from another computer).
class CurrenciesController : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> save; // the central save
        std::function<int(const AlertRequest&)> runAlert;
    };

    CurrenciesController(ObjectContext& context, Services services, QObject* parent = nullptr);
    ~CurrenciesController() override;

    CurrencyListModel& currenciesModel() { return currencies_; }
    CurrencyListModel& popUpCurrenciesModel() { return popUpCurrencies_; }
    QString homeCurrencyCode() const;
    // "self.code != %@" with the home currency code: the table leaves the home currency out.
    Predicate currencyListFilter() const;
    // "Last Updated: %@", or a null text while no rate update was ever recorded.
    QString lastUpdatedText() const { return lastUpdated_; }

    void setupLastUpdatedLabel();
    void resetHomeCurrencySettings();
    // The pop-up's row chosen: true when that currency became the home currency.
    bool switchHomeCurrency(int popUpRow);

signals:
    // The pop-up shows its first row, the home currency.
    void homeCurrencyShown();
    void lastUpdatedChanged(const QString& text);

private:
    void changesArrived(const ChangeSet& changes);

    ObjectContext& context_;
    Services services_;
    CurrencyListModel currencies_;
    CurrencyListModel popUpCurrencies_;
    QString lastUpdated_;
};
