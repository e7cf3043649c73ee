/*
 * Keeps two currency lists and the last-updated text in step with the data, and carries out a
 * change of home currency. Feed changes that matter and a full refresh both go through
 * setupLastUpdatedLabel() and resetHomeCurrencySettings(), which tell the view by signals. A
 * switch first asks, then changes the setting, rebuilds the lists, saves and asks the other views
 * to refresh.
 */
#include "planning/panes/CurrenciesController.h"

#include "model/Currency.h"
#include "model/Global.h"
#include "model/HomeCurrency.h"
#include "planning/panes/ChangedEntities.h"
#include "planning/panes/LastUpdatedText.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserLocale.h"
#include "store/CoreDataController.h"

// Each list loads itself when constructed, the table's still without a filter;
// resetHomeCurrencySettings() below leaves the home currency out before the constructor returns.
CurrenciesController::CurrenciesController(ObjectContext& context, Services services, QObject* parent)
    : QObject(parent), context_(context), services_(std::move(services)),
      currencies_(context, CurrencyListModel::Order::ByName),
      popUpCurrencies_(context, CurrencyListModel::Order::HomeCurrencyOnTop) {
    setupLastUpdatedLabel();
    resetHomeCurrencySettings();
    ChangeFeed& feed = ChangeFeed::shared();
    connect(&feed, &ChangeFeed::changes, this, &CurrenciesController::changesArrived);
    connect(&feed, &ChangeFeed::refreshAll, this, [this] {
        setupLastUpdatedLabel();
        resetHomeCurrencySettings();
    });
}

CurrenciesController::~CurrenciesController() = default;

QString CurrenciesController::homeCurrencyCode() const {
    return HomeCurrency::codeInContext(context_);
}

Predicate CurrenciesController::currencyListFilter() const {
    // The predicate holds the code as it is now, so it has to be made anew whenever the home
    // currency changes.
    return Predicate::notEqual(QStringLiteral("code"), homeCurrencyCode());
}

// A currency, or the settings record's home currency.
void CurrenciesController::changesArrived(const ChangeSet& changes) {
    // The empty set makes every change to a currency count. An update of the settings record that
    // names only other keys is ignored, but one that names no keys counts.
    static const QHash<QString, QSet<QString>> shown{
        {QString::fromLatin1(Currency::kEntityName), {}},
        {QString::fromLatin1(Global::kEntityName), {QStringLiteral("homeCurrencyCode")}},
    };
    if (!ChangedEntities::touch(changes, shown))
        return;
    // A downloaded list stores its time with its rates: the line follows the rates it stands for.
    setupLastUpdatedLabel();
    resetHomeCurrencySettings();
}

void CurrenciesController::setupLastUpdatedLabel() {
    const QString text =
        LastUpdatedText::text(UserDefaults::standard().objectForKey(Currency::ratesUpdatedAtKey),
                              Clock::now(), Clock::localTimeZone(), UserLocale::datesIdentifier());
    // With no recorded time the label keeps what it had, and an unchanged text sends no signal.
    if (text.isNull() || text == lastUpdated_)
        return;
    lastUpdated_ = text;
    emit lastUpdatedChanged(text);
}

void CurrenciesController::resetHomeCurrencySettings() {
    popUpCurrencies_.reload();
    // setFilter() only stores the filter, so reload() must follow it. The signal comes last, when
    // the new home currency is already in the pop-up's first row.
    currencies_.setFilter(currencyListFilter());
    currencies_.reload();
    emit homeCurrencyShown();
}

bool CurrenciesController::switchHomeCurrency(int popUpRow) {
    Currency* chosen = popUpCurrencies_.currencyAt(popUpRow);
    const QString from = homeCurrencyCode();
    // A row out of range gives null. In both cases nothing is asked, and the signal puts the
    // pop-up back on its first row.
    if (chosen == nullptr || chosen->code() == from) {
        emit homeCurrencyShown();
        return false;
    }
    // The code is copied before the question, as the Currency pointer may no longer be valid after
    // it.
    const QString code = chosen->code();
    // Answer 0 is the first button, the change itself. From USD to EUR the text reads "a limit of
    // 100 USD becomes a limit of 100 EUR".
    const int answer = services_.runAlert(
        {QStringLiteral("Make %1 your home currency?").arg(chosen->name()),
         QStringLiteral(
             "Budget limits keep their numbers and count in %1 from now on: a limit of 100 %2 becomes "
             "a limit of 100 %1. Amounts in your accounts are not converted; totals and reports "
             "show them in %1.")
             .arg(code, from),
         {QStringLiteral("Change Home Currency"), Alerts::kCancel},
         0,
         false});
    // The question let other work run: the currency is looked up again.
    if (answer != 0 || Currency::withCode(code, context_) == nullptr) {
        emit homeCurrencyShown();
        return false;
    }
    Currency::changeUserHomeCurrencyTo(code, context_);
    // The lists are rebuilt from the changed setting before the save and the notification, so
    // whoever reacts to those finds this controller already up to date.
    resetHomeCurrencySettings();
    services_.save();
    CoreDataController::postRefreshViewsNotification(this);
    return true;
}
