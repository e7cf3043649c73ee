#include "reports/trends/TrendsController.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"

TrendsController::TrendsController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context), model_(context),
      computation_(std::make_unique<TrendsSeriesComputation>(context.store().shared_from_this())) {
    connect(computation_.get(), &TrendsSeriesComputation::computed, this, &TrendsController::computed);
    connect(&model_, &TrendsSeriesModel::seriesSelected, this, &TrendsController::addChart);
    connect(&model_, &TrendsSeriesModel::seriesDeselected, this, &TrendsController::removeChart);
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("RefreshAllViews"), [this](const NotificationCenter::Notification&) { refresh(); });
}

TrendsController::~TrendsController() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void TrendsController::viewWillAppear() {
    shown_ = true;
    reloadAllCharts();
    emit welcomeChanged();
}

void TrendsController::viewDidDisappear() {
    shown_ = false;
}

void TrendsController::refresh() {
    if (!shown_)
        return; // the next appearance reloads
    reloadAllCharts();
    emit welcomeChanged();
}

void TrendsController::reloadAllCharts() {
    model_.reload();
    request(model_.selectedKeys(), true);
    emit chartsChanged();
    emit legendChanged();
}

void TrendsController::addChart(const TrendsSeriesKey& key) {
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
        if (outcome.generation == reloadGeneration_)
            charts_.clear();
        for (auto it = outcome.result.series.cbegin(); it != outcome.result.series.cend(); ++it)
            if (model_.isSelected(it.key()))
                charts_.insert(it.key(), it.value());
        emit chartsChanged();
    }
    if (!isComputing())
        emit computationsFinished();
}

void TrendsController::track() {
    if (tracker_)
        tracker_(kToggleChartEvent);
}
