#pragma once

// A person let loose on the application's windows: each step is picked at random (from a seed) among what
// the front window shows and enables, or read back from a list of steps, and done as a person does it:
// a click where a widget or a row is drawn, keys to the open popup or the focused widget, a menu of the
// menu bar opened and an item of it clicked, a row dragged onto the sidebar, another window brought to
// the front or closed by its title bar.
//
// Steps are one line of fields joined by " | ", so that a walk is replayed from its printed steps:
//   key | Alt+Down                      a key or a combination, to the open popup or the focused widget
//   type | 1.234,56                     text, one character at a time, each to where keys go at that moment
//   click | QPushButton | name | text | 0 | 40,12     a click at a point of the first, second... widget of
//   dclick | ... (the same fields)                    that class, object name and text in the front window
//   drag | TransactionsTable | name | | 0 | 40,12 | Savings    a row dragged onto the sidebar's row
//   menu | Edit                          the menu bar's menu opened by a click on its title
//   popup | Undo                         the item of the open menu clicked
//   window | PreferencesWindow           another window brought to the front
//   close | PreferencesWindow            the front window closed by its title bar's button
//   wait                                 nothing done for a moment
//
// The front window is the open popup, else the modal dialog, else the active window. A step that opens
// a modal loop (an alert, a menu run by a button) does not block the walk: the next steps are taken from
// inside that loop, as a person answers the dialog.

#include "widgets/FileDialogs.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace walktest {

class RandomWalker : public QObject {
public:
    // Steps taken from the seed, or from `replay` in its order (then `steps` is its length).
    RandomWalker(MainWindow* mainWindow, quint32 seed, int steps, QStringList replay,
                 std::function<void(const QString&)> print)
        : main_(mainWindow), random_(seed), total_(replay.isEmpty() ? steps : 0), print_(std::move(print)) {
        for (const QString& line : replay) {
            if (line.startsWith(QLatin1String("answer-")))
                answers_.append(line);
            else if (!line.trimmed().isEmpty()) {
                replay_.append(line);
                ++total_;
            }
        }
        replaying_ = !replay_.isEmpty();
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    // Walks every step; answers why the walk failed, or nothing.
    QString run() {
        timer_.start(0);
        loop_.exec();
        return failure_;
    }
    // A fault seen outside the steps (a warning printed): the walk ends after the step that caused it.
    void fail(const QString& why) {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("step %1: %2").arg(taken_).arg(why);
    }
    int stepsTaken() const { return taken_; }
    // The person ended the session (a quit reached by keys): the walk ends with the step that did it.
    void endAfterThisStep(const QString& why) {
        if (total_ > taken_)
            print_(QStringLiteral("  (the walk ends: %1)").arg(why));
        total_ = taken_;
    }

    // The answers of the file and print panels, chosen as a person would (a file or cancel) and printed,
    // so that a replay gives the same ones.
    // A file panel is answered by choosing (the walk's file to open, a file or folder of its own to
    // save into) or by cancelling; the answer is printed as that choice, not as a path, and a replay
    // chooses again only when the panel asks for the same kind of file.
    QString answerFile(const FileDialogRequest& request, const QString& openableFile,
                       const QString& saveFolder) {
        const QString kind = request.kind == FileDialogRequest::Kind::Open     ? QStringLiteral("open")
                             : request.kind == FileDialogRequest::Kind::Folder ? QStringLiteral("folder")
                                                                               : QStringLiteral("save");
        bool chooses = false;
        if (!answers_.isEmpty() && answers_.first().startsWith(QLatin1String("answer-file")))
            chooses = answers_.takeFirst().section(QStringLiteral(" | "), 1) == kind;
        else if (!replaying_)
            chooses = pick(3) != 0;
        print_(QStringLiteral("answer-file | %1").arg(chooses ? kind : QStringLiteral("cancel")));
        if (!chooses)
            return {};
        return request.kind == FileDialogRequest::Kind::Open     ? openableFile
               : request.kind == FileDialogRequest::Kind::Folder ? saveFolder
                                                                 : saveFolder + QStringLiteral("/walk");
    }
    bool answerPrint(QPrinter& printer, const QString& pdfPath) {
        bool prints = false;
        if (!answers_.isEmpty() && answers_.first().startsWith(QLatin1String("answer-print")))
            prints = answers_.takeFirst().section(QStringLiteral(" | "), 1) == QLatin1String("pdf");
        else if (!replaying_)
            prints = pick(2) == 0;
        print_(QStringLiteral("answer-print | %1").arg(prints ? "pdf" : "cancel"));
        if (prints) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
        }
        return prints;
    }

private:
    // ---- The walk's own loop
    struct Frame {
        QDeadlineTimer waitsUntil{0}; // the step waits on its own until then; later it sits in a loop
    };

    void tick() {
        if (!frames_.empty() && !frames_.back().waitsUntil.hasExpired()) {
            timer_.start(5);
            return;
        }
        if (finished_)
            return;
        if (taken_ >= total_ || !failure_.isEmpty()) {
            finish();
            return;
        }
        frames_.push_back({});
        // The next step may have to come from inside a loop that this one starts (an alert, a menu).
        timer_.start(2);
        const QString step = replaying_ ? replay_.value(taken_) : choose();
        ++taken_;
        print_(QStringLiteral("step %1: %2").arg(taken_).arg(step));
        perform(step);
        pause(10);
        watchModels();
        if (QWidget* now = front(); now && className(now) != lastFront_) {
            lastFront_ = className(now);
            print_(QStringLiteral("  (in front: %1)").arg(lastFront_));
        }
        frames_.pop_back();
    }

    // Every popup and dialog taken down as a person would (Escape, then their own rejection), then the
    // walk's loop ends once no step is under way.
    void finish() {
        // Taking a window down can open another loop (a question its field asks as it loses the focus):
        // the next tick must already be due to answer it.
        timer_.start(20);
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            if (++escapes_ % 4 != 0)
                QTest::keyClick(modal, Qt::Key_Escape);
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        } else if (frames_.empty()) {
            finished_ = true;
            loop_.quit();
            return;
        } else if (++escapes_ > 250) {
            // Nothing is shown that a person could answer, yet a loop that a step started still runs: it
            // waits for a window that is gone, and the code after it never runs.
            QStringList shown;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    shown.append(className(window));
            print_(QStringLiteral("FAIL: a step never ended: the loop it started still runs with nothing to "
                                  "answer shown (shown: %1)")
                       .arg(shown.join(QStringLiteral(", "))));
            std::_Exit(3);
        }
    }

    // Lets the application run for a while; ticks that come meanwhile wait for the step.
    void pause(int milliseconds) {
        frames_.back().waitsUntil = QDeadlineTimer(milliseconds + 100);
        QTest::qWait(milliseconds);
        frames_.back().waitsUntil = QDeadlineTimer(0);
    }
    template <typename Condition> bool waitFor(Condition condition, int milliseconds = 1000) {
        frames_.back().waitsUntil = QDeadlineTimer(milliseconds + 100);
        const bool met = QTest::qWaitFor(condition, milliseconds);
        frames_.back().waitsUntil = QDeadlineTimer(0);
        return met;
    }

    // Every model a view shows is checked on each change while it lives.
    void watchModels() {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
                QAbstractItemModel* model = view->model();
                if (!model || watched_.contains(model))
                    continue;
                watched_.insert(model);
                auto* tester = new QAbstractItemModelTester(
                    model, QAbstractItemModelTester::FailureReportingMode::Warning);
                tester->setParent(model);
                connect(model, &QObject::destroyed, this, [this, model] { watched_.remove(model); });
            }
    }

    // ---- Choosing a step
    int pick(int count) {
        return count <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, count - 1)(random_));
    }
    template <typename T> const T& any(const QList<T>& items) { return items.at(pick(int(items.size()))); }

    static QString clean(QString text) {
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('|'), QLatin1Char('/'));
        return text.left(40).trimmed();
    }
    static QString textOf(QWidget* widget) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return clean(button->text());
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            return clean(field->placeholderText());
        return clean(widget->accessibleName());
    }
    static QString className(QWidget* widget) {
        return QString::fromLatin1(widget->metaObject()->className());
    }

    QWidget* front() const {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return main_;
    }
    // Where the window system delivers keys: to the open popup, else to the focused widget of the window
    // that has the keyboard (hidden or not, as Qt hands them on), never to a widget of another window that
    // Qt still names as focused (a menu that has closed).
    QWidget* keyTarget() const {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        QWidget* window = QApplication::activeWindow();
        if (!window)
            window = front();
        if (!window)
            return nullptr;
        QWidget* focus = window->focusWidget();
        return focus ? focus : window;
    }

    // The widgets of the window that a person can click: shown, enabled, and drawn where they lie.
    static QList<QWidget*> clickable(QWidget* top) {
        QList<QWidget*> found;
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled() || widget->window() != top)
                continue;
            if (!isClickable(widget))
                continue;
            QWidget* surface = surfaceOf(widget);
            const QPoint center = surface->mapTo(top, surface->rect().center());
            QWidget* drawn = top->childAt(center);
            if (!drawn || (drawn != surface && !surface->isAncestorOf(drawn) && drawn != widget &&
                           !widget->isAncestorOf(drawn)))
                continue;
            found.append(widget);
        }
        return found;
    }
    static bool isClickable(QWidget* widget) {
        if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QSplitterHandle*>(widget) ||
            qobject_cast<QToolBar*>(widget))
            return false;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QTabBar*>(widget) ||
            qobject_cast<QSlider*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QScrollBar*>(widget))
            // A spin box's own line edit is the spin box's: the spin box is clicked.
            return !qobject_cast<QLineEdit*>(widget) ||
                   !qobject_cast<QAbstractSpinBox*>(widget->parentWidget());
        // A control of our own, drawn by itself (a chart, a segmented control, a legend), is clicked
        // where it draws; plain labels and frames are not controls.
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractScrollArea*>(widget->parentWidget()))
            return false;
        return !className(widget).startsWith(QLatin1Char('Q')) && widget->findChildren<QWidget*>().isEmpty();
    }
    // Where clicks land: an item view's or text area's viewport, else the widget.
    static QWidget* surfaceOf(QWidget* widget) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            return area->viewport();
        return widget;
    }

    QString describe(QWidget* widget, QWidget* top) const {
        const QString kind = className(widget);
        const QString name = widget->objectName();
        const QString text = textOf(widget);
        int index = 0;
        for (QWidget* other : clickable(top)) {
            if (other == widget)
                break;
            if (className(other) == kind && other->objectName() == name && textOf(other) == text)
                ++index;
        }
        return QStringList{kind, name, text, QString::number(index)}.join(QStringLiteral(" | "));
    }
    QWidget* find(const QStringList& fields, QWidget* top) const {
        int index = fields.value(4).toInt();
        for (QWidget* widget : clickable(top))
            if (className(widget) == fields.value(1) && widget->objectName() == fields.value(2) &&
                textOf(widget) == fields.value(3) && index-- == 0)
                return widget;
        return nullptr;
    }

    // A point where the widget shows something to click: a row's cell, a tab, or anywhere on it.
    QPoint pointIn(QWidget* widget) {
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            QList<QPoint> cells;
            const QRect area = view->viewport()->rect();
            for (int y = 2; y < area.height(); y += 8) {
                const QModelIndex index = view->indexAt(QPoint(area.width() / 2, y));
                if (!index.isValid())
                    continue;
                const QRect cell = view->visualRect(index);
                for (int column = 0; column < view->model()->columnCount(index.parent()); ++column) {
                    const QRect rect = view->visualRect(index.siblingAtColumn(column)).intersected(area);
                    if (!rect.isEmpty())
                        cells.append(rect.center());
                }
                y = qMax(y, cell.bottom());
            }
            if (!cells.isEmpty())
                return any(cells);
            return QPoint(area.width() / 2, qMin(area.height() - 1, 10));
        }
        if (auto* tabs = qobject_cast<QTabBar*>(widget); tabs && tabs->count() > 0)
            return tabs->tabRect(pick(tabs->count())).center();
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
            return widget->rect().center();
        const QRect area = surfaceOf(widget)->rect();
        return QPoint(pick(qMax(1, area.width())), pick(qMax(1, area.height())));
    }

    // Keys and texts a person types, in the forms of several regions.
    const QStringList& texts() const {
        static const QStringList all{
            QStringLiteral("2,00"),
            QStringLiteral("1.234,56"),
            QStringLiteral("-12.50"),
            QStringLiteral("1,234.56"),
            QStringLiteral("850"),
            QStringLiteral("-0,01"),
            QStringLiteral("80.00"),
            QStringLiteral("1 234,56"),
            QStringLiteral("1'234.50"),
            QStringLiteral("¥1200"),
            QStringLiteral("15.03.2024"),
            QStringLiteral("03/15/2024"),
            QStringLiteral("2024-03-15"),
            QStringLiteral("31/02/2024"),
            QStringLiteral("Grocer"),
            QStringLiteral("Gro"),
            QStringLiteral("Landlord & Sons"),
            QStringLiteral("Ent"),
            QStringLiteral("Food"),
            QStringLiteral("Rent"),
            QStringLiteral("Café ☕ <b>x</b>"),
            QStringLiteral("1042"),
            QStringLiteral("a"),
            QStringLiteral("0"),
            QStringLiteral("٣٤٥٫٦٧"),
            QStringLiteral("'; DROP TABLE Account; --"),
            QStringLiteral("x"),
        };
        return all;
    }
    const QStringList& keys() const {
        static const QStringList all{
            QStringLiteral("Tab"),    QStringLiteral("Shift+Backtab"), QStringLiteral("Return"),
            QStringLiteral("Escape"), QStringLiteral("Delete"),        QStringLiteral("Backspace"),
            QStringLiteral("Ctrl+Z"), QStringLiteral("Shift+Ctrl+Z"),  QStringLiteral("Up"),
            QStringLiteral("Down"),   QStringLiteral("Space"),         QStringLiteral("Alt+Down"),
            QStringLiteral("Right"),  QStringLiteral("Left"),          QStringLiteral("Ctrl+A"),
            QStringLiteral("Home"),   QStringLiteral("End"),
        };
        return all;
    }

    // Commands that end the session rather than use it: quitting, closing or hiding the main window, and
    // erasing every record, after which the application quits.
    static bool endsTheSession(const QString& text) {
        static const QStringList ends{QStringLiteral("Quit"),        QStringLiteral("Close Window"),
                                      QStringLiteral("Minimize"),    QStringLiteral("Hide"),
                                      QStringLiteral("Full Screen"), QStringLiteral("Reset Tovalinder Data")};
        for (const QString& end : ends)
            if (text.contains(end))
                return true;
        return false;
    }
    QString choose() {
        QWidget* top = front();
        QList<std::pair<int, std::function<QString()>>> choices; // weight, step
        const auto add = [&choices](int weight, std::function<QString()> step) {
            choices.append({weight, std::move(step)});
        };
        auto* menu = qobject_cast<QMenu*>(top);
        add(6, [this, menu] {
            QString key = any(keys());
            // The keys pick a menu's highlighted item as a click does, with the same items left out.
            const bool picks = key == QLatin1String("Return") || key == QLatin1String("Space");
            if (menu && picks && menu->activeAction() && endsTheSession(clean(menu->activeAction()->text())))
                key = QStringLiteral("Escape");
            return QStringLiteral("key | ") + key;
        });
        QWidget* focus = QApplication::focusWidget();
        const bool typing =
            focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
                      qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
                      (qobject_cast<QComboBox*>(focus) && static_cast<QComboBox*>(focus)->isEditable()));
        // Letters typed into a menu pick items by their mnemonics, past the items left out.
        if (!menu)
            add(typing ? 8 : 1, [this] { return QStringLiteral("type | ") + any(texts()); });
        add(1, [] { return QStringLiteral("wait"); });

        if (menu) {
            QList<QAction*> items;
            for (QAction* item : menu->actions())
                if (item->isVisible() && item->isEnabled() && !item->isSeparator() &&
                    !endsTheSession(clean(item->text())))
                    items.append(item);
            if (!items.isEmpty())
                add(14, [this, items] { return QStringLiteral("popup | ") + clean(any(items)->text()); });
        }
        const QList<QWidget*> widgets = clickable(top);
        if (!widgets.isEmpty()) {
            add(12, [this, widgets, top] {
                QWidget* widget = any(widgets);
                const QPoint at = pointIn(widget);
                const bool twice = qobject_cast<QAbstractItemView*>(widget) && pick(3) == 0;
                return QStringLiteral("%1 | %2 | %3,%4")
                    .arg(twice ? "dclick" : "click", describe(widget, top))
                    .arg(at.x())
                    .arg(at.y());
            });
        }
        if (top == main_) {
            QList<QAction*> menus;
            for (QAction* entry : main_->menuBar()->actions())
                if (entry->isVisible() && entry->menu())
                    menus.append(entry);
            add(6, [this, menus] { return QStringLiteral("menu | ") + clean(any(menus)->text()); });
            const QStringList rows = sidebarTitles();
            add(4, [this, rows] { return QStringLiteral("sidebar | ") + any(rows); });
            QList<QAbstractItemView*> sources;
            for (QWidget* widget : widgets)
                if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                    view && view->dragEnabled() && view != main_->sourceList())
                    sources.append(view);
            if (!sources.isEmpty())
                add(1, [this, sources, rows, top] {
                    QAbstractItemView* view = any(sources);
                    const QPoint at = pointIn(view);
                    return QStringLiteral("drag | %1 | %2,%3 | %4")
                        .arg(describe(view, top))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(any(rows));
                });
        }
        QStringList others;
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget())
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window != top && !qobject_cast<QMenu*>(window) &&
                    !window->inherits("QTipLabel") && window->windowType() != Qt::Popup &&
                    window->windowType() != Qt::ToolTip)
                    others.append(className(window));
        if (!others.isEmpty())
            add(2, [this, others] { return QStringLiteral("window | ") + any(others); });
        if (top != main_ && !QApplication::activePopupWidget())
            add(1, [top] { return QStringLiteral("close | ") + className(top); });

        int sum = 0;
        for (const auto& choice : choices)
            sum += choice.first;
        int chosen = pick(sum);
        for (const auto& choice : choices) {
            if (chosen < choice.first)
                return choice.second();
            chosen -= choice.first;
        }
        return QStringLiteral("wait");
    }

    QStringList sidebarTitles() const {
        QStringList titles;
        QAbstractItemModel* model = main_->sourceList()->model();
        std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (model->flags(index) & Qt::ItemIsSelectable)
                    titles.append(clean(index.data().toString()));
                visit(index);
            }
        };
        visit({});
        return titles;
    }
    QModelIndex sidebarRow(const QString& title) const {
        QAbstractItemModel* model = main_->sourceList()->model();
        const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, title, 1,
                                                   Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    // ---- Doing a step
    void perform(const QString& step) {
        const QStringList fields = step.split(QStringLiteral(" | "));
        const QString& kind = fields.first();
        QWidget* top = front();
        if (kind == QLatin1String("key")) {
            const QKeyCombination combination = QKeySequence::fromString(fields.value(1))[0];
            strike(combination.key(), combination.keyboardModifiers(), QString());
        } else if (kind == QLatin1String("type")) {
            for (const QChar c : fields.mid(1).join(QStringLiteral(" | "))) {
                // Keys with a letter of their own are typed as keys; any other character comes as the text
                // of a key the keyboard has no name for, as an input method delivers it.
                const bool named = c.unicode() < 0x7f && c.isPrint();
                strike(named ? Qt::Key(QTest::asciiToKey(char(c.unicode()))) : Qt::Key_unknown,
                       named && c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
                pause(1);
            }
        } else if (kind == QLatin1String("click") || kind == QLatin1String("dclick")) {
            QWidget* widget = find(fields, top);
            if (!widget) {
                print_(QStringLiteral("  (not shown now)"));
                return;
            }
            QWidget* surface = surfaceOf(widget);
            const QPoint at = point(fields.value(5));
            if (kind == QLatin1String("click"))
                QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            else
                QTest::mouseDClick(surface, Qt::LeftButton, {}, at);
        } else if (kind == QLatin1String("drag")) {
            drag(fields, top);
        } else if (kind == QLatin1String("sidebar")) {
            const QModelIndex row = sidebarRow(fields.value(1));
            SourceList* sidebar = main_->sourceList();
            if (row.isValid() && top == main_)
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(row).center());
        } else if (kind == QLatin1String("menu")) {
            QMenuBar* bar = main_->menuBar();
            for (QAction* entry : bar->actions())
                if (entry->menu() && clean(entry->text()) == fields.value(1) && top == main_) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
                    waitFor([entry] { return entry->menu()->isVisible(); });
                    break;
                }
        } else if (kind == QLatin1String("popup")) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && clean(item->text()) == fields.value(1)) {
                    const QPoint at = menu->actionGeometry(item).center();
                    // The item may be gone once clicked (a menu that rebuilds its items).
                    const QPointer<QMenu> submenu = item->menu();
                    QTest::mouseMove(menu, at);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                    if (submenu)
                        waitFor([submenu] { return !submenu || submenu->isVisible(); });
                    break;
                }
        } else if (kind == QLatin1String("window")) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && className(window) == fields.value(1) && window != top) {
                    window->raise();
                    window->activateWindow();
                    waitFor([window] { return QApplication::activeWindow() == window; }, 500);
                    break;
                }
        } else if (kind == QLatin1String("close")) {
            if (top && top != main_ && className(top) == fields.value(1))
                top->close();
        } else if (kind == QLatin1String("wait")) {
            pause(150);
        }
    }
    // A key pressed and released where the keys go at each moment: the press can close the window that
    // had the keyboard (Escape, Return on a dialog), and the release then goes to the one that has it.
    void strike(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QPointer<QWidget> target = keyTarget();
        if (!target)
            return;
        QString typed = text;
        if (typed.isEmpty())
            if (const char ascii = QTest::keyToAscii(key))
                typed = QChar::fromLatin1(ascii);
        QTest::sendKeyEvent(QTest::Press, target, key, typed, modifiers);
        if (!target || !target->isVisible())
            target = keyTarget();
        if (target)
            QTest::sendKeyEvent(QTest::Release, target, key, typed, modifiers);
    }
    static QPoint point(const QString& text) {
        return QPoint(text.section(QLatin1Char(','), 0, 0).toInt(),
                      text.section(QLatin1Char(','), 1, 1).toInt());
    }

    // A row pressed, moved over the sidebar in steps and released on the sidebar's row: the drag runs a
    // loop of its own from its first move, so the moves and the release come from timers inside it.
    void drag(const QStringList& fields, QWidget* top) {
        auto* view = qobject_cast<QAbstractItemView*>(find(fields, top));
        const QModelIndex target = sidebarRow(fields.value(6));
        if (!view || !target.isValid() || top != main_) {
            print_(QStringLiteral("  (not shown now)"));
            return;
        }
        SourceList* sidebar = main_->sourceList();
        QWindow* window = main_->windowHandle();
        const QPoint from = view->viewport()->mapTo(main_, point(fields.value(5)));
        const QPoint drop = sidebar->viewport()->mapTo(main_, sidebar->visualRect(target).center());
        auto released = std::make_shared<bool>(false);
        QPointer<QWindow> guard(window);
        for (int step = 1; step <= 4; ++step)
            QTimer::singleShot(60 * step, window, [=] {
                if (guard)
                    QTest::mouseMove(window, from + (drop - from) * step / 4);
            });
        QTimer::singleShot(320, window, [=] {
            if (guard)
                QTest::mouseRelease(window, Qt::LeftButton, {}, drop);
            *released = true;
        });
        // The drag's own loop is no place for other steps: a person's hand is on the mouse until the
        // release. Steps come again once a drop has waited longer (a question the drop asks).
        frames_.back().waitsUntil = QDeadlineTimer(1500);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, from + QPoint(0, 4));
        QTest::mouseMove(window, from + QPoint(0, QApplication::startDragDistance() + 8));
        waitFor([released] { return *released; }, 1000);
    }

    MainWindow* main_;
    std::mt19937 random_;
    int total_ = 0;
    int taken_ = 0;
    int escapes_ = 0;
    bool replaying_ = false;
    bool finished_ = false;
    QStringList replay_;
    QStringList answers_;
    QString failure_;
    QString lastFront_;
    std::function<void(const QString&)> print_;
    std::vector<Frame> frames_;
    QSet<QAbstractItemModel*> watched_;
    QTimer timer_;
    QEventLoop loop_;
};

} // namespace walktest
