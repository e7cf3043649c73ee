#pragma once

#include "platform/data/ChangeSet.h"
#include "platform/foundation/NotificationCenter.h"
#include "reports/trends/TrendsChartEntry.h"
#include "reports/trends/TrendsSeriesComputation.h"
#include "reports/trends/TrendsSeriesModel.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class ObjectContext;

// The state of the trends screen: the series model (what can be shown, what is, in which colour), the
// computed series of the selection, the legend's labels and the welcome panel's state. Its pane (the
// widgets) shows what it says and forwards the user's clicks.
//
// Series are computed off the main thread (TrendsSeriesComputation) on the saved state of the store:
// a reload recomputes every selected series and supersedes any computation still running; adding a series
// computes only that one; removing one computes nothing. Until a series' values arrive it has its label
// but no line. A reload happens on every appearance of the screen and, while it is shown, on the change
// feed's change sets that touch what the series read (transactions, their lines, accounts, categories,
// currencies, the home currency), on its refreshAll and on "RefreshAllViews"; the changes of one turn of
// the event loop make one reload. Changes while it is hidden wait for the next appearance.
//
// Every change of the selection is stored at once (see TrendsSeriesModel) and sends the analytics event
// "Trends: Toggle Chart". Nothing here writes the data model.
class TrendsController : public QObject {
    Q_OBJECT
public:
    static inline const QString kWelcomeDismissedKey = QStringLiteral("SecondLevelWelcomeTrendsDismissed");
    static inline const QString kToggleChartEvent = QStringLiteral("Trends: Toggle Chart");
    using Tracker = std::function<void(const QString& event)>;

    explicit TrendsController(ObjectContext& context, QObject* parent = nullptr);
    ~TrendsController() override;

    QString title() const { return QStringLiteral("Trends"); }
    TrendsSeriesModel& seriesModel() { return model_; }
    // The analytics seam (nothing is sent without one).
    void setTracker(Tracker tracker) { tracker_ = std::move(tracker); }

    // The pane is shown (the screen appears: reload everything, welcome in line) or hidden.
    void viewWillAppear();
    void viewDidDisappear();
    // The data changed: a reload when shown (on the next turn of the event loop, once for all the changes
    // of this turn), else at the next appearance.
    void refresh();
    // Whether the change set touches a record the series read.
    static bool affectsSeries(const ChangeSet& changes);

    void reloadAllCharts();
    void addChart(const TrendsSeriesKey& key);
    void removeChart(const TrendsSeriesKey& key);
    // A click on segment `index` of the legend: below the number of selected series removes that
    // series; the overflow segment reloads the series list and asks for the popover.
    void legendButtonClicked(int index);
    void deselectItem(const TrendsSeriesKey& key);

    // The computed series of the selection, in its order; series still being computed are absent.
    QList<TrendsChartEntry> chartEntries() const;
    QList<LegendLabel> legendLabels() const;
    // A reload waits for its turn, or computations asked for have not handed back their values yet.
    bool isComputing() const { return reloadPending_ || computation_->pendingCount() > 0; }

    bool isWelcomeDismissed() const;
    // "OK, got it": the welcome panel goes, for good.
    void gotIt();

signals:
    void chartsChanged(); // chartEntries changed
    void legendChanged(); // legendLabels changed
    void popoverRequested();
    void welcomeChanged(); // isWelcomeDismissed may have changed
    // Every computation asked for has come back (or been superseded).
    void computationsFinished();

private:
    void request(const QList<TrendsSeriesKey>& keys, bool supersedesEarlier);
    void computed(const TrendsSeriesComputation::Outcome& outcome);
    void track();

    ObjectContext& context_;
    TrendsSeriesModel model_;
    std::unique_ptr<TrendsSeriesComputation> computation_;
    QHash<TrendsSeriesKey, QList<TrendPoint>> charts_;
    quint64 reloadGeneration_ = 0; // the newest reload; outcomes of earlier ones are stale
    bool shown_ = false;
    bool reloadPending_ = false;
    Tracker tracker_;
    NotificationCenter::Token refreshObserver_ = 0;
};
