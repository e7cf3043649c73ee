// The categories pane through the real main window: opened with the Preferences shortcut, then adding,
// renaming (refused names keep the old one), emoji, deleting and regrouping with the mouse and keys; the
// outline follows changes made elsewhere. The outline's model runs under QAbstractItemModelTester the
// whole time.

#include "PanesFixture.h"

#include "platform/data/PersistentStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/MergedSave.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

using panestest::PanesWindow;

using StoreChange = std::function<void(ObjectContext&)>;
// QTest keeps table values as QVariant, so a std::function can be a data column, and be read back
// with QFETCH, only once its type is declared to the meta-type system.
Q_DECLARE_METATYPE(StoreChange)

namespace {

// Holds the window under test, the model's tester and the input helpers. The helpers send events
// to the outline's viewport or to the focused editor, so a test goes through the widgets' own
// event handling and then compares rows() with the expected text.
class Pane {
public:
    Pane() {
        window.openPreferencesWithShortcut();
        QVERIFY(window.categoriesView());
        QVERIFY(window.paneShown(PreferencesWindow::kCategoriesPane));
        // This has to wait until the pane is open, because model() is reached through the view. In
        // QtTest mode a broken model rule is reported as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Key clicks and the search for an open editor both depend on focus, so each test starts
        // with it on the outline.
        outline()->setFocus();
    }

    // Declared before the tester, so it is destroyed after it: the tester goes while the model it
    // watches still exists.
    PanesWindow window;
    std::unique_ptr<QAbstractItemModelTester> tester;

    CategoriesView* view() const { return window.categoriesView(); }
    CategoriesOutlineView* outline() const { return view()->outlineView(); }
    // Looked up by object name, so renaming that object makes this return null.
    QPushButton* deleteButton() const {
        return view()->findChild<QPushButton*>(QStringLiteral("deleteButton"));
    }
    // Gives null if the view is ever given a model of another class, such as a proxy around this
    // one.
    CategoriesOutlineModel* model() const {
        return qobject_cast<CategoriesOutlineModel*>(outline()->model());
    }

    // The outline as text: one entry per row, a group's categories after it indented by two blanks, the
    // emoji after a "|" when there is one.
    QStringList rows() const { return rowsOf(*model()); }
    // Static and open to any item model, so that a model with no view can be written out in the
    // same form and compared. It goes two levels deep: top rows and their children.
    static QStringList rowsOf(const QAbstractItemModel& model) {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex top = model.index(row, 0);
            shown.append(line(top));
            for (int child = 0; child < model.rowCount(top); ++child)
                shown.append(QStringLiteral("  ") + line(model.index(child, 0, top)));
        }
        return shown;
    }
    // The index may be in any column for the emoji, which is taken from the same row, but the name
    // comes from the index itself, so callers pass the name column.
    static QString line(const QModelIndex& index) {
        const QString emoji = index.siblingAtColumn(CategoriesOutlineModel::EmojiColumn).data().toString();
        return emoji.isEmpty() ? index.data().toString() : index.data().toString() + "|" + emoji;
    }
    // Searches both levels for the exact name and returns the cell of the wanted column in that
    // row. An unknown name, or one that a group and a category share, gives an invalid index, so a
    // comparison with row() also shows that the name occurs once.
    QModelIndex row(const QString& name, int column = CategoriesOutlineModel::NameColumn) const {
        const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, name, -1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.first().siblingAtColumn(column) : QModelIndex();
    }
    // In viewport coordinates, which is why the mouse and drag events built from it go to the
    // viewport and not to the outline itself.
    QPoint center(const QModelIndex& index) const { return outline()->visualRect(index).center(); }
    void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex index = row(name);
        QVERIFY2(index.isValid(), qPrintable(name));
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, modifiers, center(index));
    }
    // As a desktop delivers a double click: press, release, press, double click, release.
    void doubleClick(const QModelIndex& index) {
        QWidget* viewport = outline()->viewport();
        const QPoint point = center(index);
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        // Built by hand so that exactly one double-click event follows the second press. The left
        // button is given both as the cause and as still held; the release comes after it.
        QMouseEvent twice(QEvent::MouseButtonDblClick, point, viewport->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    }
    // An open editor is recognised by focus alone, so this is null as soon as focus is on
    // something other than a line edit.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // The ancestor check keeps a focused line edit elsewhere in the window from passing as an edit
    // of the outline.
    bool isEditing() const { return editor() && outline()->isAncestorOf(editor()); }
    // Types the text over the open editor's selection and ends the edit with Return.
    void type(const QString& text) {
        QVERIFY(isEditing());
        // Whatever the editor selected on opening, the text typed next replaces the whole content.
        editor()->selectAll();
        bool ascii = true;
        // Decides how the text is sent: "SALARY" stays below 0x80 and goes as key clicks, while
        // "Sálary" contains U+00E1 and goes as one committed input method string.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        // Clicking the keys of an empty string would send nothing and leave the old text standing,
        // so the selection is deleted instead.
        if (text.isEmpty()) {
            QTest::keyClick(editor(), Qt::Key_Delete);
        } else if (ascii) {
            QTest::keyClicks(editor(), text);
        } else {
            // Accents and emoji come as an input method delivers them.
            QInputMethodEvent composed;
            composed.setCommitString(text);
            QApplication::sendEvent(editor(), &composed);
        }
        QTest::keyClick(editor(), Qt::Key_Return);
        // Work that the end of the edit has posted to the event loop runs here, before the caller
        // looks at the rows.
        QApplication::processEvents();
    }
    // Takes the keyboard's way in: the click makes the row current, Return opens its name, and the
    // wait allows for an editor that does not appear at once.
    void rename(const QString& from, const QString& to) {
        click(from);
        QTest::keyClick(outline(), Qt::Key_Return);
        QTRY_VERIFY(isEditing());
        type(to);
    }

    // A drag of the selected rows, made as the view makes it, dropped at the point of the viewport;
    // whether the view took the drop.
    bool dropSelectionAt(const QPoint& point) {
        // The caller owns what mimeData() returns. It is null when the selection holds nothing
        // that can be dragged, as with groups alone, and that counts as a refused drop.
        std::unique_ptr<QMimeData> data(model()->mimeData(outline()->selectionModel()->selectedIndexes()));
        if (!data)
            return false;
        return drop(data.get(), point);
    }
    // Sends the events of a real drag in their order: enter, move, then either drop or leave. The
    // data stays the caller's and must outlive the call.
    bool drop(const QMimeData* data, const QPoint& point) {
        QWidget* viewport = outline()->viewport();
        QDragEnterEvent enter(point, Qt::MoveAction, data, Qt::LeftButton, {});
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::MoveAction, data, Qt::LeftButton, {});
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &move);
        // The answer to the move decides: after a refusal no drop is sent, and the leave event
        // lets the view end its drag state, so that the next drag starts afresh.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return false;
        }
        QDropEvent dropped(point, Qt::MoveAction, data, Qt::LeftButton, {});
        dropped.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted();
    }
    // Finds the lowest visible row, which is the last child when the last top row is expanded, and
    // goes 30 pixels below it. With "Living" last and open, and "Salary" its last category, the
    // point lies under "Salary". The viewport must be tall enough to have that space.
    QPoint belowTheRows() const {
        const QModelIndex last = model()->index(model()->rowCount() - 1, 0);
        const QModelIndex bottom =
            outline()->isExpanded(last) ? model()->index(model()->rowCount(last) - 1, 0, last) : last;
        const QPoint point(outline()->viewport()->width() / 3, outline()->visualRect(bottom).bottom() + 30);
        return point;
    }
};

// What the fixture's store shows before a test changes anything. Groups and categories share one
// alphabetical order at the top, and each group's categories are sorted beneath it. The mark-up in
// one name and the "&" in another would show up at once if a widget interpreted them.
const QStringList kInitialRows{
    "Fun <b>times</b>", "  Cinema", "Gifts", "Living", "  Food & Drink", "  Rent|\U0001F3E0", "Salary",
};

} // namespace

// Each slot builds its own window and leaves nothing for the next to rely on. A slot whose name
// ends in _data fills the table for the slot named like it, which then runs once per row.
class tst_CategoriesPane : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMenuShortcutWithNamesAsTyped() {
        Pane pane;
        QCOMPARE(pane.window.preferences().findChild<QToolBar*>()->actions().first()->objectName(),
                 PreferencesWindow::kCategoriesPane); // the first of the pane buttons
        QCOMPARE(pane.window.preferences().windowTitle(), QStringLiteral("Categories"));
        QCOMPARE(pane.rows(), kInitialRows);
        QCOMPARE(pane.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // Mark-up and "&" are shown as typed, and every group shows its categories.
        QVERIFY(pane.outline()->isExpanded(pane.row("Fun <b>times</b>")));
        QVERIFY(pane.outline()->visualRect(pane.row("Cinema")).isValid());
        QVERIFY(!pane.view()->tip()->isVisible());
        shelltest::screenshot(&pane.window.preferences(), QStringLiteral("preferences-categories"));

        // Opening the window again reads the categories again.
        pane.window.preferences().hide();
        // The new category is only inserted, not saved, so it can appear in the outline only if
        // reopening reads the context again.
        CategoryDL::insertInContext(pane.window.context())->setName(QStringLiteral("Books"));
        pane.window.openPreferencesWithShortcut();
        QVERIFY(pane.rows().contains(QStringLiteral("Books")));
        // Drops the unsaved insertion, so the context ends the test without pending changes.
        pane.window.context().rollback();
    }

    void addingCategoriesAndGroupsOpensEachNameForTyping() {
        Pane pane;
        QTest::mouseClick(pane.view()->addCategoryButton(), Qt::LeftButton);
        QTRY_VERIFY(pane.isEditing());
        QCOMPARE(pane.editor()->text(), QStringLiteral("New Category"));
        // The whole proposed name is selected, so the first key typed replaces it.
        QCOMPARE(pane.editor()->selectedText(), QStringLiteral("New Category"));
        // The second add ends the first edit as it stands.
        QTest::mouseClick(pane.view()->addCategoryButton(), Qt::LeftButton);
        QTRY_VERIFY(pane.isEditing());
        // The first new category kept its proposed name when its edit ended, so that name is taken
        // and the next proposal gets a number.
        QCOMPARE(pane.editor()->text(), QStringLiteral("New Category 2"));
        QCOMPARE(pane.outline()->currentIndex(), pane.row("New Category 2"));
        QCOMPARE(pane.outline()->selectionModel()->selectedRows().size(), 1);
        pane.type(QStringLiteral("Books & Toys"));
        QCOMPARE(pane.outline()->currentIndex(), pane.row("Books & Toys"));
        QVERIFY(pane.rows().contains("New Category"));
        // No pending changes together with the names found in the store show that adding and
        // naming were both saved, not just displayed.
        QVERIFY(!pane.window.context().hasChanges());
        QVERIFY(shelltest::storedCategoryNames().contains(QStringLiteral("Books & Toys")));
        QVERIFY(shelltest::storedCategoryNames().contains(QStringLiteral("New Category")));
        // Every budget holds a limit of the new category.
        CategoryDL* books = pane.window.category(QStringLiteral("Books & Toys"));
        QCOMPARE(books->categoryLimits().size(), 1);
        // The one limit belongs to the fixture's budget, so it was made along with the category
        // and not by a later step.
        QCOMPARE(books->categoryLimits().first()->budget(), pane.window.budget());

        QTest::mouseClick(pane.view()->addGroupButton(), Qt::LeftButton);
        QTRY_VERIFY(pane.isEditing());
        // Unlike a category, a new group opens with no proposed name.
        QCOMPARE(pane.editor()->text(), QString());
        QVERIFY(pane.outline()->currentIndex().data(CategoriesOutlineModel::IsGroupRole).toBool());
        pane.type(QStringLiteral("Hobbies"));
        QVERIFY(pane.window.group(QStringLiteral("Hobbies")));
        // "Hobbies" sorts between "Gifts" and "Living". "Gifts" is a category without rows of its
        // own, so the next entry of the flat list is the next top row.
        QCOMPARE(pane.rows().indexOf("Hobbies"), pane.rows().indexOf("Gifts") + 1);
        QVERIFY(!pane.window.context().hasChanges());
        QVERIFY(pane.window.profile.alerts.isEmpty());
    }

    void refusedNamesKeepTheOldOne_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("another's name in other letter case")
            << "SALARY"
            << "The name SALARY has already been taken. Please choose a different name";
        QTest::newRow("another's name with other accents")
            << QString::fromUtf8("Sálary")
            << QString::fromUtf8("The name Sálary has already been taken. Please choose a different name");
        // "Cinema" sits in a group while "Gifts" does not: category names must differ across the
        // whole outline, not only within one group.
        QTest::newRow("a group's category, mark-up as typed")
            << "cinema"
            << "The name cinema has already been taken. Please choose a different name";
        QTest::newRow("blanks") << "   "
                                << "A category's name cannot be blank.";
        QTest::newRow("nothing") << ""
                                 << "A category's name cannot be blank.";
    }
    void refusedNamesKeepTheOldOne() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Pane pane;
        CategoryDL* gifts = pane.window.category(QStringLiteral("Gifts"));
        // Starts false, so the check below fails if the alert's answer function is never called.
        bool freeWhileAsking = false;
        pane.window.profile.answer = [&](const AlertRequest& request) {
            // Asked from inside the alert, the only moment at which a lock on the store held
            // during the question could be noticed.
            freeWhileAsking = pane.window.storeIsFreeWhileAsking();
            return request.defaultButton;
        };
        pane.rename(QStringLiteral("Gifts"), typed);
        QTRY_COMPARE(pane.window.profile.alerts.size(), 1);
        QVERIFY(freeWhileAsking);
        QCOMPARE(pane.window.profile.alerts.first().messageText, message);
        QCOMPARE(gifts->name(), QStringLiteral("Gifts"));
        QVERIFY(!pane.window.context().hasChanges());
        // Editing resumes on the same row with the refused text, ready to correct.
        QTRY_VERIFY(pane.isEditing());
        // Being on the same row shows that the refusal neither moved nor re-sorted it: the row is
        // still found under "Gifts" while the editor holds the refused text.
        QCOMPARE(pane.outline()->currentIndex(), pane.row("Gifts"));
        QCOMPARE(pane.editor()->text(), typed);
        // Escape must end only the edit. The window is checked afterwards because the same key
        // could also close it.
        QTest::keyClick(pane.editor(), Qt::Key_Escape);
        QTRY_VERIFY(!pane.isEditing());
        QVERIFY(pane.window.preferences().isVisible());
        QCOMPARE(pane.rows(), kInitialRows);

        // Later saves are not held up by the refused name.
        pane.rename(QStringLiteral("Salary"), QStringLiteral("Wages"));
        QTRY_VERIFY(pane.rows().contains("Wages"));
        // The row shows the name as soon as the edit ends; the central save reaches the file after it.
        QTRY_VERIFY(!pane.window.context().hasChanges());
        QTRY_VERIFY(shelltest::storedCategoryNames().contains("Wages"));
        const QStringList stored = shelltest::storedCategoryNames();
        QVERIFY(stored.contains("Gifts") && !stored.contains("Salary"));
        // Still the one alert from the refusal: the second rename and its save raised no question
        // about the name given up earlier.
        QCOMPARE(pane.window.profile.alerts.size(), 1);
    }

    // Three renames in a row on one pane, each checked against the sorted outline: a change of
    // case only, one that moves a category to the top, and one of a group.
    void renamesAreSavedAndResorted() {
        Pane pane;
        // Its own name in other letter case is no clash.
        pane.rename(QStringLiteral("Gifts"), QStringLiteral("gifts"));
        QCOMPARE(pane.window.category("gifts") != nullptr, true);
        pane.rename(QStringLiteral("Salary"), QStringLiteral("Allowance & <i>pay</i>"));
        QCOMPARE(pane.rows().first(), QStringLiteral("Allowance & <i>pay</i>"));
        // The row moved from last to first when it was sorted again, and the current index has to
        // move with it.
        QCOMPARE(pane.outline()->currentIndex(), pane.row("Allowance & <i>pay</i>"));
        // A group may be renamed to a category's name: groups have names of their own.
        pane.rename(QStringLiteral("Living"), QStringLiteral("Home"));
        // "gifts" still stands before "Home". An order by plain character codes would put the
        // lower-case name after it, so the sorting disregards case.
        QCOMPARE(pane.rows(), (QStringList{"Allowance & <i>pay</i>", "Fun <b>times</b>", "  Cinema", "gifts",
                                           "Home", "  Food & Drink", "  Rent|\U0001F3E0"}));
        QVERIFY(pane.window.profile.alerts.isEmpty());
        QVERIFY(!pane.window.context().hasChanges());
        QVERIFY(shelltest::storedCategoryNames().contains(QStringLiteral("Allowance & <i>pay</i>")));
    }

    void editingAnEmojiShowsTheTip() {
        Pane pane;
        const QModelIndex emoji = pane.row("Gifts", CategoriesOutlineModel::EmojiColumn);
        pane.doubleClick(emoji);
        QTRY_VERIFY(pane.isEditing());
        // The tip takes the place of the two add buttons while an emoji is edited, so the three
        // are checked together here and again when the edit ends.
        QVERIFY(pane.view()->tip()->isVisible());
        QVERIFY(!pane.view()->addCategoryButton()->isVisible());
        QVERIFY(!pane.view()->addGroupButton()->isVisible());
        shelltest::screenshot(&pane.window.preferences(), QStringLiteral("preferences-categories-emoji"));
        pane.type(QStringLiteral("\U0001F381"));
        QTRY_VERIFY(!pane.view()->tip()->isVisible());
        QVERIFY(pane.view()->addCategoryButton()->isVisible());
        QCOMPARE(pane.window.category("Gifts")->emoji(), QStringLiteral("\U0001F381"));
        QCOMPARE(pane.window.category("Gifts")->nameWithEmoji(), QStringLiteral("Gifts \U0001F381"));
        QVERIFY(!pane.window.context().hasChanges());

        // Escape ends the edit too, with nothing changed.
        const QModelIndex rent = pane.row("Rent", CategoriesOutlineModel::EmojiColumn);
        pane.doubleClick(rent);
        QTRY_VERIFY(pane.view()->tip()->isVisible());
        QTest::keyClick(pane.editor(), Qt::Key_Escape);
        QTRY_VERIFY(!pane.view()->tip()->isVisible());
        QVERIFY(pane.view()->addGroupButton()->isVisible());
        QCOMPARE(pane.window.category("Rent")->emoji(), QStringLiteral("\U0001F3E0"));

        // From the keyboard: Return opens the name, Tab goes on to the emoji.
        pane.click(QStringLiteral("Salary"));
        QTest::keyClick(pane.outline(), Qt::Key_Return);
        QTRY_VERIFY(pane.isEditing());
        QCOMPARE(pane.editor()->text(), QStringLiteral("Salary"));
        // Tab moves the edit along the row without going back to the outline, so the tip must
        // appear although no double click took place.
        QTest::keyClick(pane.editor(), Qt::Key_Tab);
        QTRY_VERIFY(pane.view()->tip()->isVisible());
        QVERIFY(pane.isEditing());
        pane.type(QStringLiteral("\U0001F4B0"));
        QTRY_VERIFY(!pane.view()->tip()->isVisible());
        QCOMPARE(pane.window.category("Salary")->emoji(), QStringLiteral("\U0001F4B0"));
        QVERIFY(pane.window.profile.alerts.isEmpty());

        // A group has no emoji to edit.
        const QModelIndex living = pane.row("Living", CategoriesOutlineModel::EmojiColumn);
        // The flag is what keeps an editor from opening; the double click below checks that the
        // view honours it.
        QVERIFY(!(pane.model()->flags(living) & Qt::ItemIsEditable));
        pane.doubleClick(living);
        QApplication::processEvents();
        QVERIFY(!pane.view()->tip()->isVisible());
        // The double click may open something else on this row, so an edit as such is not refused
        // here, only one in column 1.
        QVERIFY(!(pane.isEditing() && pane.outline()->currentIndex().column() == 1));
    }

    // Each row gives the item to delete, the answer to the question, the alerts expected in order,
    // the last alert's buttons and the outline afterwards. Rows that must change nothing expect
    // kInitialRows.
    void deleting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("asked");   // the alerts' messages
        QTest::addColumn<QStringList>("buttons"); // of the last alert
        QTest::addColumn<QStringList>("after");
        const QString used = "Cannot delete this category because it is still used by some transactions.";
        const QString sure = "Are you sure you want to delete this category?";
        QTest::newRow("used by a split line")
            << "Food & Drink" << true << QStringList{used} << QStringList{"OK"} << kInitialRows;
        QTest::newRow("used by a transaction")
            << "Rent" << true << QStringList{used} << QStringList{"OK"} << kInitialRows;
        QTest::newRow("unused, cancelled") << "Gifts" << false << QStringList{sure}
                                           << QStringList{"Delete Category", "Cancel"} << kInitialRows;
        QTest::newRow("unused, confirmed")
            << "Gifts" << true << QStringList{sure} << QStringList{"Delete Category", "Cancel"}
            << QStringList{"Fun <b>times</b>", "  Cinema",          "Living",
                           "  Food & Drink",   "  Rent|\U0001F3E0", "Salary"};
        // The group stays in the outline although its only category is gone.
        QTest::newRow("unused in a group")
            << "Cinema" << true << QStringList{sure} << QStringList{"Delete Category", "Cancel"}
            << QStringList{"Fun <b>times</b>",  "Gifts", "Living", "  Food & Drink",
                           "  Rent|\U0001F3E0", "Salary"};
        // The group's categories move to the top level and are sorted in there, so "Food & Drink"
        // comes before "Fun <b>times</b>" and "Rent" lands between "Gifts" and "Salary".
        QTest::newRow("a group, without a question")
            << "Living" << true << QStringList{} << QStringList{}
            << QStringList{"Food & Drink", "Fun <b>times</b>", "  Cinema",
                           "Gifts",        "Rent|\U0001F3E0",  "Salary"};
    }
    void deleting() {
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, after);
        Pane pane;
        // One entry per alert. A group is deleted without a question, so the list may stay empty,
        // and the check is therefore that it contains no false.
        QList<bool> freeWhileAsking;
        pane.window.profile.answer = [&](const AlertRequest& request) {
            freeWhileAsking.append(pane.window.storeIsFreeWhileAsking());
            // Button 0 is "Delete Category" in the question and "OK" in the refusal. Cancel is
            // looked up by its text, so its place among the buttons does not matter.
            return confirm ? 0 : int(request.buttons.indexOf(Alerts::kCancel));
        };
        // Counted before the deletion, so the check at the end compares a difference and does not
        // depend on how many limits the fixture creates.
        const qint64 limitsBefore = CategoryLimit::countInContext(pane.window.context());
        pane.click(name);
        QTest::keyClick(pane.outline(), Qt::Key_Delete);
        QApplication::processEvents();
        QStringList messages;
        for (const AlertRequest& request : pane.window.profile.alerts)
            messages.append(request.messageText);
        QCOMPARE(messages, asked);
        QVERIFY(!freeWhileAsking.contains(false));
        if (!buttons.isEmpty())
            QCOMPARE(pane.window.profile.alerts.last().buttons, buttons);
        QCOMPARE(pane.rows(), after);
        QVERIFY(!pane.window.context().hasChanges());
        // Worked out from the expected rows, so a refused or cancelled deletion needs no column of
        // its own: both leave kInitialRows.
        const bool deleted = after != kInitialRows;
        // A group's name is not among the stored category names, so it is looked up as a group.
        // The five left are Cinema, Food & Drink, Gifts, Rent and Salary.
        if (name == "Living") {
            QVERIFY(!pane.window.group(name));
            QCOMPARE(shelltest::storedCategoryNames().size(), 5); // its categories stay
        } else {
            QCOMPARE(shelltest::storedCategoryNames().contains(name), !deleted);
        }
        // Deleting the budgeted "Gifts" takes its limit with it.
        QCOMPARE(CategoryLimit::countInContext(pane.window.context()),
                 limitsBefore - (deleted && name == "Gifts" ? 1 : 0));
    }

    void deleteButtonDeletesTheSelectedRow() {
        Pane pane;
        // Clearing the selection leaves the current index where it was, so that is reset
        // separately. The button is then checked with neither a selected nor a current row.
        pane.outline()->selectionModel()->clearSelection();
        pane.outline()->setCurrentIndex(QModelIndex());
        QVERIFY(!pane.deleteButton()->isEnabled());
        pane.click(QStringLiteral("Fun <b>times</b>"));
        QVERIFY(pane.deleteButton()->isEnabled());
        QTest::mouseClick(pane.deleteButton(), Qt::LeftButton);
        // "Cinema" comes up to the top level when its group goes, and no question is asked.
        QCOMPARE(pane.rows(),
                 (QStringList{"Cinema", "Gifts", "Living", "  Food & Drink", "  Rent|\U0001F3E0", "Salary"}));
        QVERIFY(pane.window.profile.alerts.isEmpty());
        QVERIFY(!pane.window.group(QStringLiteral("Fun <b>times</b>")));
    }

    void deleteActsOnOneSelectedRow_data() {
        QTest::addColumn<QStringList>("clicked"); // the first plain, the others with Ctrl
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("rowsAfterDelete");
        QTest::newRow("one") << QStringList{"Gifts"} << true
                             << QStringList{"Fun <b>times</b>", "  Cinema",          "Living",
                                            "  Food & Drink",   "  Rent|\U0001F3E0", "Salary"};
        QTest::newRow("two") << QStringList{"Gifts", "Salary"} << false << kInitialRows;
        QTest::newRow("a category and a group") << QStringList{"Cinema", "Living"} << false << kInitialRows;
    }
    // The delete button and the Delete key act on the one selected row; with several selected they do
    // nothing, and the button says so.
    void deleteActsOnOneSelectedRow() {
        QFETCH(QStringList, clicked);
        QFETCH(bool, enabled);
        QFETCH(QStringList, rowsAfterDelete);
        Pane pane;
        // The plain click replaces the selection and each Ctrl click adds to it. For {"Gifts",
        // "Salary"} both rows are selected when the button is checked.
        for (int index = 0; index < clicked.size(); ++index)
            pane.click(clicked.at(index), index == 0 ? Qt::NoModifier : Qt::ControlModifier);
        QCOMPARE(pane.deleteButton()->isEnabled(), enabled);
        pane.outline()->setFocus();
        QTest::keyClick(pane.outline(), Qt::Key_Delete);
        QCOMPARE(pane.rows(), rowsAfterDelete);
        // With one row selected the question is expected, so the absence of alerts is checked only
        // for the cases in which deletion must do nothing.
        if (!enabled)
            QVERIFY(pane.window.profile.alerts.isEmpty());
    }

    void regroupingByDragAndDrop() {
        Pane pane;
        // Onto a group: the category joins it.
        pane.click(QStringLiteral("Salary"));
        QVERIFY(pane.dropSelectionAt(pane.center(pane.row("Living"))));
        QCOMPARE(pane.rows(), (QStringList{"Fun <b>times</b>", "  Cinema", "Gifts", "Living",
                                           "  Food & Drink", "  Rent|\U0001F3E0", "  Salary"}));
        QCOMPARE(pane.window.category("Salary")->group(), pane.window.group("Living"));
        QVERIFY(!pane.window.context().hasChanges());
        // The dropped category stays current under its new group.
        QCOMPARE(pane.outline()->currentIndex(), pane.row("Salary"));

        // Two at once, one of them from another group, dropped between a group's rows: into that group.
        pane.click(QStringLiteral("Gifts"));
        pane.click(QStringLiteral("Cinema"), Qt::ControlModifier);
        const QRect rent = pane.outline()->visualRect(pane.row("Rent"));
        // The top edge of "Rent" is the boundary between two rows of "Living". A drop there
        // belongs to the group around it, not to the category it touches.
        QVERIFY(pane.dropSelectionAt(QPoint(rent.center().x(), rent.top())));
        QCOMPARE(pane.window.category("Gifts")->group(), pane.window.group("Living"));
        QCOMPARE(pane.window.category("Cinema")->group(), pane.window.group("Living"));

        // Onto the empty space below the rows: the top level.
        pane.click(QStringLiteral("Rent"));
        QVERIFY(pane.dropSelectionAt(pane.belowTheRows()));
        // Starting from four categories in "Living" plus "Rent", moving "Rent" out leaves the four
        // in order and puts "Rent" last at the top level. "Fun <b>times</b>" remains although its
        // only category left it.
        QCOMPARE(pane.rows(), (QStringList{"Fun <b>times</b>", "Living", "  Cinema", "  Food & Drink",
                                           "  Gifts", "  Salary", "Rent|\U0001F3E0"}));
        QVERIFY(!pane.window.category("Rent")->group());
        QVERIFY(!pane.window.context().hasChanges());
        QVERIFY(pane.window.profile.alerts.isEmpty());
    }

    void dropsThatAreRefused() {
        Pane pane;
        // Onto a category.
        pane.click(QStringLiteral("Salary"));
        // Tried with a top-level category and with one inside "Living": dropping on a grouped
        // category's row does not count as dropping on its group.
        QVERIFY(!pane.dropSelectionAt(pane.center(pane.row("Gifts"))));
        QVERIFY(!pane.dropSelectionAt(pane.center(pane.row("Rent"))));
        // Groups alone do not start a drag; in a drag with categories they are left out.
        pane.click(QStringLiteral("Living"));
        // Null data means that there is nothing to drag, so a selection of groups alone cannot
        // begin one.
        QVERIFY(!pane.model()->mimeData(pane.outline()->selectionModel()->selectedIndexes()));
        pane.click(QStringLiteral("Fun <b>times</b>"), Qt::ControlModifier);
        pane.click(QStringLiteral("Gifts"), Qt::ControlModifier);
        QVERIFY(pane.dropSelectionAt(pane.center(pane.row("Living"))));
        // Two groups and a category were selected, yet only the category's ID was taken into the
        // drag.
        QCOMPARE(pane.model()->draggedCategories(),
                 QList<ObjectID>{pane.window.category(QStringLiteral("Gifts"))->objectID()});
        QCOMPARE(pane.rows(), (QStringList{"Fun <b>times</b>", "  Cinema", "Living", "  Food & Drink",
                                           "  Gifts", "  Rent|\U0001F3E0", "Salary"}));

        // Data of the same kind that this outline did not make is refused, even while its own drag runs.
        pane.click(QStringLiteral("Salary"));
        // Kept alive to the end of the test, so that the outline has made drag data of its own
        // when the foreign data is offered.
        std::unique_ptr<QMimeData> own(
            pane.model()->mimeData(pane.outline()->selectionModel()->selectedIndexes()));
        QMimeData foreign;
        // The type is the right one and the content is empty, so the outline must tell its own
        // data from this by more than the type.
        foreign.setData(CategoriesOutlineModel::kCategoriesDragType, QByteArray());
        QVERIFY(!pane.drop(&foreign, pane.center(pane.row("Living"))));
        // The model's two entry points are called directly as well, because a refusal at the move
        // event would keep the view from ever reaching dropMimeData().
        QVERIFY(!pane.model()->canDropMimeData(&foreign, Qt::MoveAction, -1, -1, QModelIndex()));
        QVERIFY(!pane.model()->dropMimeData(&foreign, Qt::MoveAction, -1, -1, pane.row("Living")));
        // Checked in the store's objects too: a refused call must not have regrouped the category
        // along the way.
        QVERIFY(!pane.window.category("Salary")->group());
        // A copy is not a move.
        QVERIFY(!pane.model()->canDropMimeData(own.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        QVERIFY(!pane.window.context().hasChanges());
    }

    void followsChangesMadeElsewhere() {
        Pane pane;
        ObjectContext& moc = pane.window.context();
        pane.click(QStringLiteral("Gifts"));
        // An import or another screen adds and renames categories and saves.
        CategoryDL::insertInContext(moc)->setName(QStringLiteral("Imported"));
        pane.window.category("Cinema")->setName(QStringLiteral("Movies"));
        pane.window.category("Salary")->setGroup(pane.window.group("Fun <b>times</b>"));
        pane.window.profile.app().save();
        // Compared straight after the save with no event processing between, so the outline has to
        // follow within the save itself.
        QCOMPARE(pane.rows(), (QStringList{"Fun <b>times</b>", "  Movies", "  Salary", "Gifts", "Imported",
                                           "Living", "  Food & Drink", "  Rent|\U0001F3E0"}));
        QCOMPARE(pane.outline()->currentIndex(), pane.row("Gifts")); // the selection stays on its row

        // Another context's save merged into the main context, as a sync merge brings it.
        std::unique_ptr<ObjectContext> other = moc.store().newContext();
        CategoryDL* far = CategoryDL::insertInContext(*other);
        far->setName(QStringLiteral("From the other computer"));
        auto* group = CategoryGroup::insertInContext(*other);
        group->setName(QStringLiteral("Trips"));
        far->setGroup(group);
        QList<SaveNotification> saves;
        // The listener keeps the notification so that it can be merged by hand below. It is
        // removed right after the save, because it refers to a local list and should receive this
        // one save only.
        const quint64 listener =
            moc.store().addSaveListener([&saves](const SaveNotification& saved) { saves.append(saved); });
        QVERIFY(other->save());
        moc.store().removeSaveListener(listener);
        QCOMPARE(saves.size(), 1);
        moc.mergeChangesFromSave(saves.first());
        QVERIFY(pane.rows().contains(QStringLiteral("Trips")));
        // The entry after "Trips" must be its category, and the two leading blanks show that it is
        // a child. If "Trips" were last, value() would give an empty string and the comparison
        // would fail cleanly.
        QCOMPARE(pane.rows().value(pane.rows().indexOf("Trips") + 1),
                 QStringLiteral("  From the other computer"));

        // "DL Categories Changed" reloads too.
        CategoryDL::insertInContext(moc)->setName(QStringLiteral("Typed in a field"));
        // The category above is not saved, so this notification is what makes the outline read it.
        NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
        QVERIFY(pane.rows().contains(QStringLiteral("Typed in a field")));
    }

    void aGroupChangedElsewhereShowsAsTheStoreHasIt_data() {
        QTest::addColumn<StoreChange>("change");
        // Returns the first category of that name in the given context, or null. The cast in the
        // last line is needed because all returns of a lambda must have the same type.
        const auto named = [](ObjectContext& context, const QString& name) {
            for (CategoryDL* category : CategoryDL::allInContext(context))
                if (category->name() == name)
                    return category;
            return static_cast<CategoryDL*>(nullptr);
        };
        const auto group = [](ObjectContext& context, const QString& name) {
            for (CategoryGroup* group : CategoryGroup::allInContext(context))
                if (group->name() == name)
                    return group;
            return static_cast<CategoryGroup*>(nullptr);
        };
        // The change runs long after this function has returned, so both lookups are captured by
        // value. They search the context passed in, so the objects changed and linked belong to
        // that context and not to the main one.
        QTest::newRow("into a group") << StoreChange([=](ObjectContext& context) {
            named(context, QStringLiteral("Salary"))->setGroup(group(context, QStringLiteral("Living")));
        });
        QTest::newRow("out of its group") << StoreChange(
            [=](ObjectContext& context) { named(context, QStringLiteral("Cinema"))->setGroup(nullptr); });
        QTest::newRow("into another group") << StoreChange([=](ObjectContext& context) {
            named(context, QStringLiteral("Rent"))
                ->setGroup(group(context, QStringLiteral("Fun <b>times</b>")));
        });
        // Here the changed record is the group, and its categories' own records stay untouched.
        QTest::newRow("the group renamed") << StoreChange([=](ObjectContext& context) {
            group(context, QStringLiteral("Living"))->setName(QStringLiteral("At home"));
        });
    }
    // Another computer's save, merged as a sync merge brings it, changes one key of one record; the outline
    // then shows what a fresh read of the store shows.
    void aGroupChangedElsewhereShowsAsTheStoreHasIt() {
        QFETCH(StoreChange, change);
        Pane pane;
        ObjectContext& moc = pane.window.context();
        // Fixes the starting point, so that the difference found at the end comes from the merged
        // change.
        QCOMPARE(pane.rows(), kInitialRows);
        std::unique_ptr<ObjectContext> other = moc.store().newContext();
        change(*other);
        QVERIFY(test::saveAndMergeInto(*other, moc));
        QCoreApplication::processEvents();

        // A third context, which has taken part in neither the change nor the merge, gives a
        // reading independent of what the main context holds in memory.
        std::unique_ptr<ObjectContext> fresh = moc.store().newContext();
        CategoriesOutlineModel read(*fresh);
        read.reload();
        // Without this the test would also pass if the change had done nothing, since both
        // readings would then equal the initial rows.
        QVERIFY(Pane::rowsOf(read) != kInitialRows);
        QCOMPARE(pane.rows(), Pane::rowsOf(read));
    }

    // A long list opens at its first row, also when the window opens again after a scroll.
    void aLongListOpensAtTheTop() {
        // Uses the window without Pane, whose constructor would open the pane before the long list
        // exists.
        PanesWindow window;
        // The number is padded to two digits, giving "Spending 00" to "Spending 59", so that
        // sorting by text keeps the order of the numbers.
        for (int i = 0; i < 60; ++i)
            CategoryDL::insertInContext(window.context())
                ->setName(QStringLiteral("Spending %1").arg(i, 2, 10, QLatin1Char('0')));
        window.profile.app().save();
        // The first round checks a fresh window, the second one that was scrolled to its end and
        // then hidden.
        for (int opening = 0; opening < 2; ++opening) {
            window.openPreferencesWithShortcut();
            CategoriesOutlineView* outline = window.categoriesView()->outlineView();
            QApplication::processEvents();
            // Makes sure that the list is longer than the viewport; otherwise a scroll value of 0
            // would prove nothing.
            QVERIFY(outline->verticalScrollBar()->maximum() > 0);
            QCOMPARE(outline->verticalScrollBar()->value(), 0);
            const QModelIndex first = outline->model()->index(0, 0);
            // The first row must lie wholly inside the viewport, so a row cut off at the edge
            // fails too.
            QVERIFY(outline->viewport()->rect().contains(outline->visualRect(first)));
            if (opening == 0)
                shelltest::screenshot(&window.preferences(), QStringLiteral("preferences-categories-long"));
            // Leaves the list at its end before hiding the window, which gives the next opening a
            // position to reset.
            outline->verticalScrollBar()->setValue(outline->verticalScrollBar()->maximum());
            window.preferences().hide();
        }
    }

    void screenshotsInLightAndDark() {
        Pane pane;
        // Selects a category inside a group, so the picture shows the highlight on an indented row
        // with an "&" in its name.
        pane.click(QStringLiteral("Food & Drink"));
        shelltest::screenshot(&pane.window.preferences(), QStringLiteral("preferences-categories-selected"));
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_CategoriesPane)
#include "tst_CategoriesPane.moc"
