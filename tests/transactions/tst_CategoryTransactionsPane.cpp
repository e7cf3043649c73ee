// The pane of one category's transactions as the budget screen and the breakdown report show it, through
// the main window: a row edited out of the period leaves the list when its editor closes, the screen
// stays as it was (the list's own save is told from anyone else's), and the list is kept for the next
// opening; on the breakdown a change saved elsewhere waits for the row being edited.
#include "shell/ShellFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "model/Transaction.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "planning/budget/BudgetOutlineView.h"
#include "planning/budget/BudgetScreen.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "reports/breakdown/BreakdownCommands.h"
#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownLegendModel.h"
#include "reports/breakdown/BreakdownScreen.h"
#include "shell/Screens.h"
#include "shell/sidebar/SourceList.h"
#include "support/MergedSave.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"
#include "widgets/DLDatePicker.h"
#include "widgets/SecondLevelWelcomeView.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace shelltest;

namespace {
enum class Host { Budget, Breakdown };

// The application on a fresh profile, "today" 15 March 2024 (en_US, dollars): two Food transactions and
// one Travel transaction in March, and a March budget over both categories.
struct Window {
    Profile profile;
    ObjectContext* context = nullptr;
    Account* checking = nullptr;

    Window() {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setLocale(QStringLiteral("en_US"));
        Screens::installAll();
        BreakdownCommands::install();
        profile.launchAndGetStarted();
        context = profile.app().managedObjectContext();
        checking = Account::insertInContext(*context);
        checking->setName(QStringLiteral("Checking"));
        checking->setType(QStringLiteral("checking"));
        checking->setCurrencyCode(QStringLiteral("USD"));
        for (CategoryDL* category : CategoryDL::allInContext(*context))
            context->deleteObject(category); // only the categories below, so that the rows are known
        add(*context, 3, 3, "-300", "Food");
        add(*context, 3, 4, "-120", "Food");
        add(*context, 3, 5, "-50", "Travel");
        Budget* march = Budget::insertInContext(*context);
        march->setName(QStringLiteral("March"));
        march->setStartDate(Date::dateWithYear_DL(2024, 3, 1));
        march->setMonths(1);
        for (const auto& [name, amount] : {std::pair{"Food", "-400"}, std::pair{"Travel", "-100"}}) {
            CategoryLimit* limit = CategoryLimit::insertInContext(*context);
            limit->setBudget(march);
            limit->setCategory(category(*context, name));
            limit->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        }
        profile.app().save();
        profile.window()->sourceList()->reloadData();
        profile.window()->resize(1180, 720);
    }
    static CategoryDL* category(ObjectContext& in, const char* name) {
        if (CategoryDL* existing = CategoryDL::findByName(QString::fromUtf8(name), in))
            return existing;
        CategoryDL* created = in.insertNewObject<CategoryDL>();
        created->setName(QString::fromUtf8(name));
        return created;
    }
    Transaction* add(ObjectContext& in, int month, int day, const char* amount, const char* categoryName) {
        Transaction* t = Transaction::insertInContext(in);
        t->setAccount(static_cast<Account*>(in.existingObject(checking->objectID())));
        t->setDate(Date::dateWithYear_DL(2024, month, day));
        t->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        t->setTitle(QStringLiteral("Payee %1").arg(QString::fromLatin1(amount)));
        t->setSingleCategory(category(in, categoryName));
        return t;
    }

    BudgetScreen* budget() const { return profile.app().budgetController(); }
    BreakdownScreen* breakdown() const { return profile.app().breakdownController(); }

    // The host's screen, from the sidebar as a person reaches it.
    void show(Host host) {
        SourceList* sidebar = profile.window()->sourceList();
        if (host == Host::Budget) {
            const QModelIndexList rows =
                sidebar->model()->match(sidebar->model()->index(0, 0), Qt::DisplayRole,
                                        QStringLiteral("March"), -1, Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY(rows.size() == 1);
            QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                              sidebar->visualRect(rows.first()).center());
            QTRY_VERIFY(budget() && budget()->isVisible());
            return;
        }
        sidebar->selectItem({SidebarItem::Kind::Breakdown, {}});
        QTRY_VERIFY(breakdown() && breakdown()->isVisible());
        if (breakdown()->isWelcome()) {
            QTest::mouseClick(breakdown()->findChild<SecondLevelWelcomeView*>()->actionButton(),
                              Qt::LeftButton);
            QTRY_VERIFY(!breakdown()->isWelcome());
        }
    }
    // Opens the pane of the category: a click on its bar in the budget, on its legend row in the breakdown.
    void openPane(Host host, const QString& name) {
        if (host == Host::Budget) {
            BudgetOutlineView* outline = budget()->outlineView();
            auto* model = qobject_cast<BudgetOutlineModel*>(outline->model());
            QVERIFY(model);
            const QModelIndexList found =
                model->match(model->index(0, BudgetOutlineModel::CategoryColumn), Qt::DisplayRole, name, 1,
                             Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY2(found.size() == 1, qPrintable(name));
            const QModelIndex bar = found.first().siblingAtColumn(BudgetOutlineModel::ActualColumn);
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(bar).center());
        } else {
            QListView* view = breakdown()->findChild<QListView*>(QStringLiteral("breakdownLegend"));
            const auto* legend = qobject_cast<const BreakdownLegendModel*>(view->model());
            int row = 0;
            while (row < legend->rowCount() && legend->entryAt(row).name != name)
                ++row;
            QVERIFY2(row < legend->rowCount(), qPrintable(name));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(legend->index(row)).center());
        }
        QTRY_VERIFY(paneShown(host));
    }
    // Closes it as a person does: a click anywhere on the outline, Escape on the breakdown.
    void closePane(Host host) {
        if (host == Host::Budget) {
            BudgetOutlineView* outline = budget()->outlineView();
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                              outline->visualRect(outline->model()->index(0, 0)).center());
        } else {
            QTest::keyClick(breakdown()->findChild<QListView*>(QStringLiteral("breakdownLegend")),
                            Qt::Key_Escape);
        }
        QVERIFY(!paneShown(host));
    }
    bool paneShown(Host host) const {
        return host == Host::Budget ? budget()->transactionsViewIsShown()
                                    : breakdown()->transactionsPane()->isVisible();
    }
    TransactionsTableView* pane(Host host) const {
        return host == Host::Budget ? budget()->transactionsView() : breakdown()->transactionsView();
    }
    QStringList titles(Host host) const {
        QStringList shown;
        const TransactionListModel* rows = pane(host)->controller().model();
        for (int row = 0; row < rows->rowCount(); ++row)
            shown.append(rows->rowAt(row).title());
        return shown;
    }
    // A double click on the row's date opens the editor on it.
    EditViewController* edit(Host host, int row) {
        TransactionsTableView* view = pane(host);
        const QModelIndex date = view->controller().model()->index(row, TransactionListModel::DateColumn);
        QTest::mouseDClick(view->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
                           view->findChild<TransactionsTable*>()->visualRect(date).center());
        return view->controller().editPanelIsOpen() ? view->findChild<EditViewController*>() : nullptr;
    }
};
} // namespace

class tst_CategoryTransactionsPane : public QObject {
    Q_OBJECT
private slots:
    void aRowEditedOutOfThePeriodLeavesTheListAndTheScreenStays_data();
    void aRowEditedOutOfThePeriodLeavesTheListAndTheScreenStays();
    void aChangeSavedElsewhereWaitsForTheRowBeingEdited();
};

void tst_CategoryTransactionsPane::aRowEditedOutOfThePeriodLeavesTheListAndTheScreenStays_data() {
    QTest::addColumn<Host>("host");
    QTest::newRow("budget") << Host::Budget;
    QTest::newRow("breakdown") << Host::Breakdown;
}

void tst_CategoryTransactionsPane::aRowEditedOutOfThePeriodLeavesTheListAndTheScreenStays() {
    QFETCH(Host, host);
    Window w;
    w.show(host);
    w.profile.window()->activateWindow();
    w.openPane(host, QStringLiteral("Food"));
    TransactionsTableController* list = &w.pane(host)->controller();
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w.titles(host), (QStringList{QStringLiteral("Payee -120"), QStringLiteral("Payee -300")}));

    EditViewController* editor = w.edit(host, 0);
    QVERIFY(editor);
    QLineEdit* date = editor->datePicker()->lineEdit();
    date->setFocus(Qt::TabFocusReason);
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("4/2/2024"));
    QTest::keyClick(date, Qt::Key_Return);
    QVERIFY(!list->editPanelIsOpen());
    QCOMPARE(w.titles(host), QStringList{QStringLiteral("Payee -300")});
    // The list's own save does not rebuild the screen: the pane stays open on the same category.
    QVERIFY(w.paneShown(host));
    screenshot(
        w.profile.window(),
        QStringLiteral("category-pane-after-edit-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

    // The same list serves the next opening, and its saves are still told from anyone else's.
    w.closePane(host);
    w.openPane(host, QStringLiteral("Travel"));
    QCOMPARE(&w.pane(host)->controller(), list);
    QCOMPARE(w.titles(host), QStringList{QStringLiteral("Payee -50")});
    editor = w.edit(host, 0);
    QVERIFY(editor);
    editor->titleField()->selectAll();
    QTest::keyClicks(editor->titleField(), QStringLiteral("Train"));
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    QVERIFY(!list->editPanelIsOpen());
    QCOMPARE(w.titles(host), QStringList{QStringLiteral("Train")});
    QVERIFY(w.paneShown(host));
}

// A transaction saved on another context and merged into the window's reaches the breakdown's pane, but
// only once the person has finished editing a row of it: the list is not read again under the editor.
void tst_CategoryTransactionsPane::aChangeSavedElsewhereWaitsForTheRowBeingEdited() {
    Window w;
    w.show(Host::Breakdown);
    w.profile.window()->activateWindow();
    w.openPane(Host::Breakdown, QStringLiteral("Food"));
    TransactionsTableController& list = w.pane(Host::Breakdown)->controller();
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    EditViewController* editor = w.edit(Host::Breakdown, 0);
    QVERIFY(editor);
    Transaction* edited = editor->transaction();

    std::unique_ptr<ObjectContext> other = w.context->store().newContext();
    w.add(*other, 3, 10, "-30", "Food");
    QVERIFY(test::saveAndMergeInto(*other, *w.context));
    QCoreApplication::processEvents();
    QVERIFY(list.editPanelIsOpen());
    QCOMPARE(editor->transaction(), edited);
    QCOMPARE(w.titles(Host::Breakdown),
             (QStringList{QStringLiteral("Payee -120"), QStringLiteral("Payee -300")}));

    QTest::keyClick(editor->titleField(), Qt::Key_Escape);
    QVERIFY(!list.editPanelIsOpen());
    QCOMPARE(w.titles(Host::Breakdown),
             (QStringList{QStringLiteral("Payee -30"), QStringLiteral("Payee -120"),
                          QStringLiteral("Payee -300")}));
    QVERIFY(w.pane(Host::Breakdown)->isVisible());
}

QTEST_MAIN(tst_CategoryTransactionsPane)
#include "tst_CategoryTransactionsPane.moc"
