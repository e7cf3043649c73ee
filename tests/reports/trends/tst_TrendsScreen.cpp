// The trends screen through the real main window: the welcome panel, the series computed and drawn, the
// legend and the series popover, the stored selection across a restart, hovering, and screenshots of
// two years and of ten years of history.

#include "shell/ShellFixture.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/General.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "reports/trends/LegendButton.h"
#include "reports/trends/LegendPopoverController.h"
#include "reports/trends/LineChart.h"
#include "reports/trends/LineChartContent.h"
#include "reports/trends/LineChartTickView.h"
#include "reports/trends/TrendsController.h"
#include "reports/trends/TrendsPane.h"
#include "reports/trends/TrendsSeries.h"
#include "reports/trends/TrendsView.h"
#include "shell/MainToolbar.h"
#include "shell/sidebar/SourceList.h"
#include "support/SaveElsewhere.h"
#include "support/TestSupport.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/Tooltip.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace shelltest;

namespace {
// Keeps the name of each tracked event and drops its properties, since the tests only count how
// often an event was sent.
class RecordedAnalytics : public Analytics {
public:
    void track(const QString& event, const QVariantMap&) override { events.append(event); }
    QStringList events;
};

Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

// A household's history: pay, rent, groceries and an evening out every month for `months` months up to
// the fixed today (June 2024), in a checking account and a euro savings account.
void addHistory(AppController& app, int months) {
    ObjectContext& context = *app.managedObjectContext();
    const auto account = [&](const char* name, const char* code, const char* start) {
        Account* record = Account::insertInContext(context);
        record->setName(QString::fromLatin1(name));
        record->setType(QStringLiteral("checking"));
        record->setCurrencyCode(QString::fromLatin1(code));
        record->setStartBalance(test::dec(start));
        return record;
    };
    // Reuses a category of that name if the profile already has one. A second one with the same
    // title would make the popover rows, which are found by title, ambiguous.
    const auto category = [&](const QString& name) {
        CategoryDL* found = CategoryDL::findByName(name, context);
        if (found)
            return found;
        CategoryDL* record = CategoryDL::insertInContext(context);
        record->setName(name);
        return record;
    };
    Account* checking = account("Checking", "USD", "1500");
    Account* savings = account("Savings", "USD", "4000");
    CategoryDL* salary = category(QStringLiteral("Salary"));
    CategoryDL* rent = category(QStringLiteral("Rent"));
    CategoryDL* groceries = category(QStringLiteral("Groceries"));
    // The ampersand and angle brackets show whether a name passes through the legend and the
    // popover as plain text; clickPopoverRow later looks for exactly this title.
    CategoryDL* fun = category(QStringLiteral("Fun & <Games>"));
    int sequence = 0;
    const auto add = [&](Account* into, const Date& date, qint64 cents, CategoryDL* in) {
        Transaction* record = Transaction::insertInContext(context);
        record->setAccount(into);
        record->setDate(date);
        // The amount goes through text with two decimals, so the binary error of the division is
        // rounded off before Decimal sees it: -37919 cents becomes "-379.19".
        record->setAmount(*Decimal::fromString(QString::number(cents / 100.0, 'f', 2)));
        // The counter is padded with zeros to six digits so that sorting the keys as text gives
        // the order of insertion: 000009 comes before 000010.
        record->setSortKey(QStringLiteral("12:00:00.000 %1").arg(++sequence, 6, 10, QLatin1Char('0')));
        record->setCategory(in);
        record->setIsFlagged(false);
    };
    // Counts back so that the last month is June 2024: months = 3 starts on 1 April, and the loop
    // adds April, May and June. Starting on the first keeps the day stable when stepping by
    // months.
    Date month = day(2024, 6, 1).monthsAgo_DL(months - 1);
    for (int i = 0; i < months; ++i, month = month.monthsLater_DL(1)) {
        // Pay on the 1st is 3,200.00, with 1,500.00 more in every twelfth month counted from the
        // start of the history. With 24 months that is i = 11 and i = 23, June 2023 and June 2024.
        add(checking, month.daysLater_DL(0), 320000 + (i % 12 == 11 ? 150000 : 0), salary);
        // Rent on the 3rd rises by 25.00 after each twelve months: 1,200.00 up to i = 11, then
        // 1,225.00. The hover test relies on the rent of the first year.
        add(checking, month.daysLater_DL(2), -120000 - (i / 12) * 2500, rent);
        // The remainder spreads groceries on the 10th between 300.00 and 509.99 without random
        // numbers, so each run gives the same curve: i = 1 gives 379.19 and i = 2 gives 458.38.
        add(checking, month.daysLater_DL(9), -(30000 + (i * 7919) % 21000), groceries);
        add(checking, month.daysLater_DL(13), -(4000 + (i * 104729) % 26000), fun);
        // Every third month savings are paid into on the 21st. When the last month is such a
        // month, as with 1 or 4 months, this transaction lies after the fixed today, 15 June.
        if (i % 3 == 0)
            add(savings, month.daysLater_DL(20), 25000 + (i % 5) * 1000, salary);
    }
    app.save();
}

// Drives the screen by the clicks a user would make and reads back what is shown and stored. By
// default a QVERIFY that fails inside one of these helpers leaves only the helper, so the test
// function goes on to its next line with the failure recorded.
struct TrendsScreen {
    Profile profile;
    RecordedAnalytics analytics;

    explicit TrendsScreen(int months = 0) {
        // The clock is fixed before the launch so that the start already sees this date;
        // addHistory and the expected months depend on June 2024.
        profile.seams.setNow(QDateTime(QDate(2024, 6, 15), QTime(10, 0), Qt::UTC));
        profile.launchAndGetStarted();
        profile.seams.setAnalytics(&analytics); // after the launch, which installs its own
        profile.window()->resize(1000, 620);
        if (months > 0)
            addHistory(app(), months);
    }

    AppController& app() { return profile.app(); }
    // Starts the application again on the same profile without adding history, so what a test then
    // sees comes from what was stored. The recorder and the window size have to be set again after
    // each launch.
    void relaunch() {
        profile.launch();
        profile.seams.setAnalytics(&analytics);
        QTRY_VERIFY(profile.mainWindowShown());
        profile.window()->resize(1000, 620);
    }
    // Chooses Trends in the sidebar and waits for the series.
    void show() {
        QVERIFY(profile.window()->sourceList()->selectItem({SidebarItem::Kind::Trends, {}}));
        QVERIFY(pane());
        QTRY_VERIFY(pane()->isVisible());
        waitForSeries();
    }
    void waitForSeries() {
        // Runs the event loop until the controller reports no computation under way. The extra
        // round of events afterwards delivers what was posted meanwhile, such as layout requests,
        // before a test reads positions.
        QTRY_VERIFY(!controller().isComputing());
        QCoreApplication::processEvents();
    }
    // Looked up at every call and not kept, so that no pointer from before a relaunch is used.
    TrendsPane* pane() { return profile.window()->findChild<TrendsPane*>(); }
    TrendsController& controller() { return *app().trendsController(); }
    TrendsView* view() { return pane()->trendsView(); }
    LegendButton* legend() { return profile.window()->toolbar()->legendButton(); }
    QStringList legendTitles() {
        QStringList titles;
        for (const LegendLabel& label : legend()->labels())
            titles.append(label.title);
        return titles;
    }
    QStringList stored() {
        return UserDefaults::standard().objectForKey(TrendsSeriesModel::kSelectionDefaultsKey).toStringList();
    }
    void dismissWelcome() {
        if (!pane()->isWelcome())
            return;
        QTest::mouseClick(pane()->secondLevelWelcome()->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(!pane()->isWelcome());
    }
    void clickLegendSegment(int segment) {
        // Segment n lies between positions[n] and positions[n + 1], so segment must be below
        // positions.size() - 1. Edges at 10 and 50 give a click at x = 30. The layout is taken
        // anew for each click because the segments shift when a label comes or goes.
        const LegendLayout layout = legend()->contentLayout();
        const int x = qRound((layout.positions[segment] + layout.positions[segment + 1]) / 2);
        QTest::mouseClick(legend(), Qt::LeftButton, {}, QPoint(x, legend()->height() / 2));
    }
    void clickPopoverRow(const QString& title) {
        QListView* list = pane()->legendPopover()->tableView();
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(title));
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // list itself. The row has to be in view for its centre to be hit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
    }
    // Toggles each title through the popover: a series that is already selected gets unticked,
    // which is also how a test removes one.
    void select(const QStringList& titles) {
        clickLegendSegment(legend()->contentLayout().overflowSegment());
        QTRY_VERIFY(pane()->legendPopover()->isVisible());
        for (const QString& title : titles)
            clickPopoverRow(title);
        pane()->legendPopover()->hide();
        waitForSeries();
    }
};
} // namespace

class tst_TrendsScreen : public QObject {
    Q_OBJECT
private slots:
    void firstUseShowsBalanceAndTheWelcomeUntilItIsDismissed();
    void seriesComeAndGoThroughThePopoverAndTheLegendAndStayAcrossARestart();
    void hoverShowsTheNearestPointsExactValueAndMonth();
    void theChartOpensAtTheNewestMonthAndKeepsTheLargestValueBelowTheBand();
    void aSavedChangeIsShownWhenTheScreenAppearsAgain();
    void aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading_data();
    void aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading();
    void screenshots_data();
    void screenshots();
};

void tst_TrendsScreen::firstUseShowsBalanceAndTheWelcomeUntilItIsDismissed() {
    TrendsScreen s(3);
    s.show();
    QCOMPARE(s.profile.window()->toolbar()->itemIdentifiers().mid(1), AppController::itemsForTrendsView());
    QVERIFY(s.pane()->isWelcome());
    QVERIFY(!s.view()->isVisible());
    QCOMPARE(s.pane()->secondLevelWelcome()->titleLabel()->text(),
             QStringLiteral("Notice patterns in\nyour cashflow"));
    // While the welcome shows, the series are computed and the legend works.
    QCOMPARE(s.legendTitles(), QStringList{"Balance"});
    QCOMPARE(s.stored(), QStringList{"balance"});
    QCOMPARE(s.controller().chartEntries().size(), 1);
    QCOMPARE(s.controller().chartEntries().first().points.size(), 3);

    s.dismissWelcome();
    QVERIFY(s.view()->isVisible());
    QVERIFY(UserDefaults::standard().boolForKey(TrendsController::kWelcomeDismissedKey));
    // The dismissal is read from the defaults after a new start, so the second show() has to open
    // straight on the chart.
    s.relaunch();
    s.show();
    QVERIFY(!s.pane()->isWelcome());
}

void tst_TrendsScreen::seriesComeAndGoThroughThePopoverAndTheLegendAndStayAcrossARestart() {
    TrendsScreen s(6);
    s.show();
    s.dismissWelcome();
    // Balance is selected from the first use, so two ticks make three series, in the order they
    // were ticked. Only the two ticks count as toggle events, not the initial Balance.
    s.select({"Income", "Groceries"});
    QCOMPARE(s.legendTitles(), QStringList({"Balance", "Income", "Groceries"}));
    QCOMPARE(s.view()->data().size(), 3);
    QCOMPARE(s.stored().size(), 3);
    QCOMPARE(s.analytics.events.count(TrendsController::kToggleChartEvent), 2);

    // A click on the legend's first segment removes Balance at once; the legend gets narrower by it.
    const int widthBefore = s.legend()->width();
    // Copied before the click, since the legend lays itself out anew when the label goes. The
    // width must shrink by exactly the extent of segment 0, from positions[0] to positions[1].
    const LegendLayout before = s.legend()->contentLayout();
    s.clickLegendSegment(0);
    QCOMPARE(s.legendTitles(), QStringList({"Income", "Groceries"}));
    QCOMPARE(s.legend()->width(), widthBefore - qRound(before.positions[1] - before.positions[0]));
    // Checked without waitForSeries(): a removed series has to leave the chart at once, with no
    // computation to wait for.
    QCOMPARE(s.view()->data().size(), 2);
    QCOMPARE(s.stored().first(), TrendsSeriesKey::kIncome);
    QCOMPARE(s.analytics.events.count(TrendsController::kToggleChartEvent), 3);

    // Unticking in the popover removes a series too.
    s.select({"Groceries"});
    QCOMPARE(s.legendTitles(), QStringList({"Income"}));

    s.relaunch();
    s.show();
    QCOMPARE(s.legendTitles(), QStringList({"Income"}));
    QCOMPARE(s.view()->data().size(), 1);
    QCOMPARE(s.view()->data().first().key, TrendsSeriesKey::income());
}

void tst_TrendsScreen::hoverShowsTheNearestPointsExactValueAndMonth() {
    // Four months run from March to June, so index 2 is May, and i = 2 is still in the first year
    // of rent at 1,200.00.
    TrendsScreen s(4);
    s.show();
    s.dismissWelcome();
    s.select({"Rent"});
    s.profile.window()->activateWindow();
    QCoreApplication::processEvents();
    LineChartContent* content = s.view()->chart()->content();
    const TrendsChartLayout& layout = s.view()->chart()->chartLayout();
    // Rent is the second series; its third month is May 2024, -1,200.00.
    const QPointF point = layout.points[1][2];
    QTest::mouseMove(content, (point + QPointF(2, 1)).toPoint());
    QTRY_VERIFY(s.view()->tooltip()->isVisible());
    QCOMPARE(s.view()->tooltip()->title(),
             General::formatterForHomeCurrency().stringFromNumber(test::dec("-1200")));
    QCOMPARE(s.view()->tooltip()->subtitle().value_or(QString()), QStringLiteral("May 2024"));
    // Within 29 pixels of the visible left edge nothing shows.
    QTest::mouseMove(content, QPoint(10, qRound(point.y())));
    QTRY_VERIFY(!s.view()->tooltip()->isVisible());
}

void tst_TrendsScreen::theChartOpensAtTheNewestMonthAndKeepsTheLargestValueBelowTheBand() {
    TrendsScreen s(24);
    s.show();
    s.dismissWelcome();
    s.select({"Income", "Expense"});
    const TrendsView* view = s.view();
    QScrollBar* bar = view->scrollView()->horizontalScrollBar();
    // 24 points have 23 gaps of 50 pixels, and 116 is added once: 1,266 pixels. That is more than
    // the window's width of 1,000, so there is something to scroll.
    QCOMPARE(view->chart()->width(), 23 * 50 + 116);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 0);
    // After scrolling back and a resize, the chart is at its newest month again.
    bar->setValue(0);
    s.profile.window()->resize(900, 400);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // The largest value (December's salary with its bonus) lies below the band, at this height and a low one.
    for (const int height : {400, 180}) {
        s.profile.window()->resize(900, height);
        QCoreApplication::processEvents();
        const TrendsChartLayout& layout = view->chart()->chartLayout();
        const LineChartContent* content = view->chart()->content();
        QCOMPARE(content->y(), qRound(layout.bandRect.bottom()));
        // The content begins at the band's lower edge, so y = 0 in its coordinates is that edge,
        // and a point must keep a distance of kDotReach for its whole dot to stay below the band.
        for (const QList<QPointF>& series : layout.points)
            for (const QPointF& point : series)
                QVERIFY(point.y() - TrendsChartLayout::kDotReach >= 0);
        // Amount labels shown never reach into the band or over one another.
        int previousTop = view->height();
        // Labels come from the bottom up. Each shown label has to end at or above the top of the
        // one below it, with one pixel allowed for rounding; hidden labels leave previousTop as it
        // is.
        for (const LineChartTickView* label : view->yTickLabelViews()) {
            if (label->isHidden())
                continue;
            QVERIFY(label->y() >= qRound(layout.bandRect.bottom()) - 1);
            QVERIFY(label->y() + label->height() <= previousTop + 1);
            previousTop = label->y();
        }
    }
}

void tst_TrendsScreen::aSavedChangeIsShownWhenTheScreenAppearsAgain() {
    TrendsScreen s(2);
    s.show();
    s.dismissWelcome();
    const Decimal before = s.view()->data().first().points.last().value;
    // A change made on another screen: the trends screen reloads when it is shown again.
    QVERIFY(s.profile.window()->sourceList()->selectItem({SidebarItem::Kind::AllAccounts, {}}));
    Account* checking = Account::sortedAccountsInContext(*s.app().managedObjectContext()).first();
    checking->createTransactionWithDate(day(2024, 6, 3), QStringLiteral("Bonus"), test::dec("99.99"), nullptr,
                                        QString(), std::nullopt);
    s.app().save();
    CoreDataController::postRefreshViewsNotification(&s);
    s.show();
    QCOMPARE(s.view()->data().first().points.last().value, before + test::dec("99.99"));
    // While shown, the change feed's change set of the save reloads it.
    checking->createTransactionWithDate(day(2024, 6, 4), QStringLiteral("Refund"), test::dec("0.01"), nullptr,
                                        QString(), std::nullopt);
    s.app().save();
    // Checked right after the save and before waiting: the save itself has to start the
    // computation.
    QVERIFY(s.controller().isComputing());
    s.waitForSeries();
    QCOMPARE(s.view()->data().first().points.last().value, before + test::dec("100"));
}

namespace {
// Every point of every series: "series index: last day of the month = value".
QStringList pointsOf(const QList<QList<TrendPoint>>& series) {
    // One text per point, so a failed QCOMPARE of two lists names the first point that differs.
    // The index is the position of the series in the drawing order, not its key.
    QStringList points;
    for (qsizetype index = 0; index < series.size(); ++index)
        for (const TrendPoint& point : series[index])
            points.append(
                QStringLiteral("%1: %2=%3").arg(index).arg(point.date.toDayString(), point.value.toString()));
    return points;
}
Transaction* transactionOn(ObjectContext& context, const QString& categoryName, const Date& date) {
    // Returns the first transaction that matches both; those without a category are passed over.
    // Callers use the result unchecked, so the day and name must be ones that addHistory wrote,
    // such as Rent on the 3rd.
    for (Transaction* transaction : Transaction::allInContext(context))
        if (transaction->date() == date && transaction->category() &&
            transaction->category()->name() == categoryName)
            return transaction;
    return nullptr;
}
} // namespace

// A save merged from elsewhere whose change names one key of one record: every series drawn is what a
// fresh computation from the store gives.
void tst_TrendsScreen::aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading_data() {
    // The rows name the one attribute the test edits. A new row needs its own branch there, since
    // any other text falls into the start balance case.
    QTest::addColumn<QString>("change");
    QTest::newRow("an expense's amount") << QStringLiteral("amount");
    QTest::newRow("a transaction's category") << QStringLiteral("category");
    QTest::newRow("a transaction's date") << QStringLiteral("date");
    QTest::newRow("an account's start balance") << QStringLiteral("startBalance");
}

void tst_TrendsScreen::aChangeOfOneKeyMadeElsewhereShowsAsAFreshReading() {
    QFETCH(QString, change);
    TrendsScreen s(3);
    s.show();
    s.dismissWelcome();
    s.select({"Income", "Expense", "Groceries"});
    ObjectContext& main = *s.app().managedObjectContext();
    auto shown = [&s] {
        QList<QList<TrendPoint>> series;
        for (const TrendsChartEntry& entry : s.view()->data())
            series.append(entry.points);
        return pointsOf(series);
    };
    // Computes from a new context on the same store, so nothing held in the main context can
    // colour the result. The keys are taken from the view in its order, so an index names the same
    // series in both lists.
    auto fresh = [&s, &main] {
        std::unique_ptr<ObjectContext> context = main.store().newContext();
        QList<TrendsSeriesKey> keys;
        for (const TrendsChartEntry& entry : s.view()->data())
            keys.append(entry.key);
        const TrendsSeries::Result result =
            TrendsSeries::compute(keys, TrendsSeries::reportDateRange(Date::today_DL(), *context), *context);
        QList<QList<TrendPoint>> series;
        for (const TrendsSeriesKey& key : keys)
            series.append(result.series.value(key));
        return pointsOf(series);
    };
    QCOMPARE(s.view()->data().size(), 4);
    const QStringList before = shown();
    // Both ways must agree before the change, or a later match would prove nothing about the
    // merge.
    QCOMPARE(before, fresh());

    // The amount goes from -458.38 to -512.34. Moving June's rent to Groceries leaves Expense as
    // it was but takes Groceries to -1,658.38. The new date moves 458.38 of spending from June to
    // May, and 250 more at the start lifts each Balance point.
    QVERIFY(test::saveElsewhereAndMerge(main, [&change](ObjectContext& other) {
        const Date groceriesDay = day(2024, 6, 10);
        if (change == QLatin1String("amount"))
            transactionOn(other, QStringLiteral("Groceries"), groceriesDay)->setAmount(test::dec("-512.34"));
        else if (change == QLatin1String("category"))
            transactionOn(other, QStringLiteral("Rent"), day(2024, 6, 3))
                ->setCategory(CategoryDL::findByName(QStringLiteral("Groceries"), other));
        else if (change == QLatin1String("date"))
            transactionOn(other, QStringLiteral("Groceries"), groceriesDay)->setDate(day(2024, 5, 20));
        else
            for (Account* account : Account::allInContext(other))
                if (account->name() == QLatin1String("Checking"))
                    account->setStartBalance(test::dec("1750"));
    }));
    const QStringList expected = fresh();
    // Without this the last comparison would pass even if the screen ignored the merge.
    QVERIFY2(expected != before, "the change leaves the series as they were");
    // The change is merged: nothing later can bring the series of before.
    QTRY_COMPARE(shown(), expected);
}

void tst_TrendsScreen::screenshots_data() {
    QTest::addColumn<int>("months");
    QTest::newRow("1 month") << 1;
    QTest::newRow("24 months") << 24;
    QTest::newRow("120 months") << 120;
}

void tst_TrendsScreen::screenshots() {
    QFETCH(int, months);
    TrendsScreen s(months);
    s.show();
    screenshot(s.profile.window(), QStringLiteral("trends-welcome-%1-months").arg(months));
    s.dismissWelcome();
    s.select({"Income", "Expense", "Groceries", "Fun & <Games>"});
    QCOMPARE(s.view()->data().size(), 5);
    QCOMPARE(s.view()->data().first().points.size(), months);
    const TrendsChartLayout& layout = s.view()->chart()->chartLayout();
    // Points at the second newest month, or at the only one: 24 months give index 22, and 1 month
    // gives max(0, -1) = 0.
    QTest::mouseMove(s.view()->chart()->content(), layout.points[0][std::max(0, months - 2)].toPoint());
    QTRY_VERIFY(s.view()->tooltip()->isVisible());
    screenshot(s.profile.window(), QStringLiteral("trends-%1-months").arg(months));
    s.clickLegendSegment(s.legend()->contentLayout().overflowSegment());
    QTRY_VERIFY(s.pane()->legendPopover()->isVisible());
    screenshot(s.pane()->legendPopover(), QStringLiteral("trends-popover-%1-months").arg(months));
}

QTEST_MAIN(tst_TrendsScreen)
#include "tst_TrendsScreen.moc"
