/*
 * Joins the series model, the background computation and the change notifications into one state
 * for a pane to read. A selection change goes to the model first, whose signals then call addChart
 * or removeChart to request or drop values. Changes of the data lead to a full reload, which
 * supersedes earlier requests. Results come back later through computed, which checks their
 * generation and the current selection before storing them, so a late result cannot bring back a
 * removed series.
 */
#include "reports/trends/TrendsController.h"

#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"

#include <QTimer>

#include <algorithm>

// The computation shares ownership of the store, so a shared pointer must already own the store
// when the controller is built.
TrendsController::TrendsController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context), model_(context),
      computation_(std::make_unique<TrendsSeriesComputation>(context.store().shared_from_this())) {
    connect(computation_.get(), &TrendsSeriesComputation::computed, this, &TrendsController::computed);
    connect(&model_, &TrendsSeriesModel::seriesSelected, this, &TrendsController::addChart);
    connect(&model_, &TrendsSeriesModel::seriesDeselected, this, &TrendsController::removeChart);
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [this](const ChangeSet& changes) {
        if (affectsSeries(changes))
            refresh();
    });
    connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, &TrendsController::refresh);
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("RefreshAllViews"), [this](const NotificationCenter::Notification&) { refresh(); });
}

TrendsController::~TrendsController() {
    // The observer's lambda captures this and is no Qt connection that ends with the object, so it
    // has to be removed by its token.
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void TrendsController::viewWillAppear() {
    shown_ = true;
    reloadPending_ = false; // this reload serves for a refresh asked for
    reloadAllCharts();
    emit welcomeChanged();
}

void TrendsController::viewDidDisappear() {
    shown_ = false;
    // A reload already queued finds the flag cleared and does nothing; the next appearance reloads
    // in its place.
    reloadPending_ = false;
}

void TrendsController::refresh() {
    if (!shown_ || reloadPending_)
        return; // the next appearance reloads, or the reload already asked for
    reloadPending_ = true;
    // A zero timer fires once control is back in the event loop. Of three change sets in one turn,
    // the first queues the reload and the other two return at the flag above. With this as
    // context, the timer is dropped if the controller is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (!reloadPending_ || !shown_)
            return; // an appearance reloaded meanwhile, or the screen went
        // Cleared before the reload, so that a refresh asked for during it queues another one
        // instead of being swallowed.
        reloadPending_ = false;
        reloadAllCharts();
        emit welcomeChanged();
    });
}

bool TrendsController::affectsSeries(const ChangeSet& changes) {
    static const QStringList read{QStringLiteral("Transaction"), QStringLiteral("Split"),
                                  QStringLiteral("SplitSet"),    QStringLiteral("Account"),
                                  QStringLiteral("Category"),    QStringLiteral("Currency"),
                                  QStringLiteral("Global")};
    const auto isRead = [](const ObjectID& id) { return read.contains(id.entityName()); };
    return std::any_of(changes.inserted.cbegin(), changes.inserted.cend(), isRead) ||
           std::any_of(changes.deleted.cbegin(), changes.deleted.cend(), isRead) ||
           std::any_of(changes.updated.keyBegin(), changes.updated.keyEnd(), isRead);
}

// The model is reloaded first because the request takes its keys from it. The old values stay in
// charts_ until the new ones arrive, so the lines do not vanish during a reload.
void TrendsController::reloadAllCharts() {
    model_.reload();
    request(model_.selectedKeys(), true);
    emit chartsChanged();
    emit legendChanged();
}

void TrendsController::addChart(const TrendsSeriesKey& key) {
    // chartsChanged is left to computed, as the new series has no values to draw yet.
    request({key}, false);
    emit legendChanged();
    track();
}

void TrendsController::removeChart(const TrendsSeriesKey& key) {
    charts_.remove(key);
    emit chartsChanged();
    emit legendChanged();
    track();
}

void TrendsController::legendButtonClicked(int index) {
    const QList<TrendsSeriesKey> keys = model_.selectedKeys();
    // With three series selected, 0 to 2 deselect a series, 3 and above open the popover, and
    // negative indices do nothing.
    if (index >= 0 && index < keys.size()) {
        deselectItem(keys[index]);
        return;
    }
    if (index < 0)
        return;
    model_.reload();
    emit legendChanged();
    emit popoverRequested();
}

void TrendsController::deselectItem(const TrendsSeriesKey& key) {
    // The model tells removeChart through seriesDeselected, and stores the selection.
    model_.deselect(key);
}

QList<TrendsChartEntry> TrendsController::chartEntries() const {
    QList<TrendsChartEntry> entries;
    for (const TrendsSeriesModel::SelectedSeries& series : model_.selection()) {
        // Walking the selection rather than charts_ gives the entries a steady order, which a
        // QHash does not have.
        const auto found = charts_.constFind(series.key);
        if (found != charts_.cend())
            entries.append({series.key, series.colorName, *found});
    }
    return entries;
}

QList<LegendLabel> TrendsController::legendLabels() const {
    QList<LegendLabel> labels;
    for (const TrendsSeriesModel::SelectedSeries& series : model_.selection())
        labels.append({series.colorName, model_.titleForItem(series.key)});
    return labels;
}

bool TrendsController::isWelcomeDismissed() const {
    return UserDefaults::standard().boolForKey(kWelcomeDismissedKey);
}

void TrendsController::gotIt() {
    UserDefaults::standard().setObject(true, kWelcomeDismissedKey);
    UserDefaults::standard().synchronize();
    emit welcomeChanged();
}

void TrendsController::request(const QList<TrendsSeriesKey>& keys, bool supersedesEarlier) {
    const quint64 generation = computation_->request(keys, Date::today_DL(), supersedesEarlier);
    if (supersedesEarlier)
        reloadGeneration_ = generation;
}

void TrendsController::computed(const TrendsSeriesComputation::Outcome& outcome) {
    // Outcomes come back in the order they were asked for; those of an earlier reload were superseded.
    if (outcome.generation >= reloadGeneration_) {
        // If the newest reload is generation 5 and a series was added as 6, outcome 5 replaces all
        // values, 6 adds its own to them, and a late 4 is ignored. Clearing on 6 as well would
        // lose the reloaded series.
        if (outcome.generation == reloadGeneration_)
            charts_.clear();
        for (auto it = outcome.result.series.cbegin(); it != outcome.result.series.cend(); ++it)
            if (model_.isSelected(it.key()))
                charts_.insert(it.key(), it.value());
        emit chartsChanged();
    }
    // Tested for superseded outcomes too, so the finish is still announced when the last one to
    // return is stale.
    if (!isComputing())
        emit computationsFinished();
}

void TrendsController::track() {
    if (tracker_)
        tracker_(kToggleChartEvent);
}
