#include "transactions/TransactionsTableView.h"

#include "shell/CommandRouter.h"
#include "shell/MenuCommands.h"
#include "shell/MenuValidator.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionCellDelegate.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/sheets/BatchEditSheet.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TransactionsTableView::TransactionsTableView(TransactionsTableController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), table_(new TransactionsTable(this)),
      editor_(new EditViewController(controller, table_->viewport())),
      emptyLabel_(new QLabel(table_->viewport())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // Focusing the view focuses its list.
    setFocusProxy(table_);
    TransactionListModel* model = controller.model();
    table_->setModel(model);
    table_->setSelectionModel(controller.selectionModel());
    controller.setEditorPanel(editor_);

    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(TransactionListModel::FlagColumn, QHeaderView::Fixed);
    header->resizeSection(TransactionListModel::FlagColumn, 24);
    header->resizeSection(TransactionListModel::DateColumn, 110);
    header->setSectionResizeMode(TransactionListModel::DescriptionColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TransactionListModel::CategoryColumn, QHeaderView::Stretch);
    header->resizeSection(TransactionListModel::AmountColumn, 110);
    header->resizeSection(TransactionListModel::BalanceColumn, 110);
    table_->verticalHeader()->setDefaultSectionSize(
        TransactionCellDelegate::rowHeight(table_->font(), false, 1));
    table_->setColumnHidden(TransactionListModel::BalanceColumn, !controller.balanceColumnIsShowing());

    emptyLabel_->setText(tr("No Transactions"));
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setEnabled(false);
    table_->viewport()->installEventFilter(this);

    // Connected after the table's own reset: the selection the table just dropped comes back.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        controller_.restoreSelection();
        editedSectionRow_ = -1;
        showEmptyMessageIfNeeded();
        placeEditor(); // the rows came back at their default heights
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        showEmptyMessageIfNeeded();
        // Many rows at once are the older rows of a long list, their values not read yet: each page gets
        // its heights when it is read, as after a reset.
        if (last - first < 200)
            updateRowHeights(first, last);
        placeEditor();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        showEmptyMessageIfNeeded();
        placeEditor();
    });
    connect(model, &TransactionListModel::loadingFinished, this, [this] { showEmptyMessageIfNeeded(); });
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int, int, const QModelIndex&, int to) {
                updateRowHeights(to > 0 ? to - 1 : 0, to);
                placeEditor();
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                if (last.row() - first.row() < 200)
                    updateRowHeights(first.row(), last.row());
            });
    connect(model, &TransactionListModel::rowDetailsRead, this, [this](int first, int last) {
        // Mostly read while the rows are drawn, when they cannot be laid out again.
        if (readingRowsInSight_)
            fitRowsWhoseValuesWereRead(first, last);
        else
            QTimer::singleShot(0, this, [this, first, last] { fitRowsWhoseValuesWereRead(first, last); });
    });

    // The menus' items and their keys follow the selection.
    connect(controller.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (CommandRouter* router = CommandRouter::of(window()))
            router->validator().scheduleValidation();
    });
    connect(table_, &TransactionsTable::flagClicked, &controller,
            &TransactionsTableController::clickedFlagAtRow);
    // The edit command while the editor is open only saves what is pending (the editor keeps its fields).
    connect(table_, &TransactionsTable::editRequested, this,
            [this] { performCommand(QStringLiteral("editTransaction")); });
    connect(table_, &TransactionsTable::deleteRequested, &controller,
            &TransactionsTableController::deleteSelectedTransactions);
    connect(table_, &TransactionsTable::contextMenuRequested, this, &TransactionsTableView::showContextMenu);
    connect(table_, &TransactionsTable::dragWillStart, &controller,
            &TransactionsTableController::writeRowsForDrag);
    connect(table_, &TransactionsTable::dragEnded, &controller, &TransactionsTableController::draggingEnded);
    connect(&controller, &TransactionsTableController::scrollToRowRequested, this, [this](int row) {
        if (row >= 0 && row < table_->model()->rowCount())
            table_->scrollTo(table_->model()->index(row, TransactionListModel::DateColumn));
    });
    connect(&controller, &TransactionsTableController::focusRequested, this,
            [this] { table_->setFocus(Qt::OtherFocusReason); });
    connect(&controller, &TransactionsTableController::balanceColumnVisibilityChanged, this,
            &TransactionsTableView::applyBalanceColumn);
    connect(&controller, &TransactionsTableController::batchEditRequested, this,
            &TransactionsTableView::showBatchEditSheet);
    connect(&controller, &TransactionsTableController::editPanelOpened, this, [this] { placeEditor(); });
    connect(&controller, &TransactionsTableController::didCloseEditPanel, this, [this] { placeEditor(); });
    connect(editor_, &EditViewController::heightChanged, this, [this] { placeEditor(); });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeEditor(); });
    showEmptyMessageIfNeeded();
}

void TransactionsTableView::applyBalanceColumn(bool showing) {
    table_->setColumnHidden(TransactionListModel::BalanceColumn, !showing);
}

void TransactionsTableView::showBatchEditSheet() {
    if (!batchEditSheet_)
        batchEditSheet_ = new BatchEditSheet(controller_, window());
    batchEditSheet_->showSheet();
}

void TransactionsTableView::showEmptyMessageIfNeeded() {
    // Not while older rows are still to come (every row shown deleted): they are asked for at once.
    const TransactionListModel* model = controller_.model();
    const bool empty = model->rowCount() == 0 && model->isWhole();
    emptyLabel_->setVisible(empty);
    if (empty)
        emptyLabel_->setGeometry(table_->viewport()->rect());
}

void TransactionsTableView::fitRowsWhoseValuesWereRead(int first, int last) {
    // The view was scrolled to the current row at the default heights (End, a row chosen far away): the
    // rows that grow must not push it out of sight. A current row scrolled away from stays where it is.
    const QModelIndex current = table_->currentIndex();
    const bool inSight = current.isValid() && current.row() >= first && current.row() <= last &&
                         table_->viewport()->rect().intersects(table_->visualRect(current));
    updateRowHeights(first, last);
    if (inSight)
        table_->keepCurrentRowInSight();
}

void TransactionsTableView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readRowsInSight();
}

void TransactionsTableView::readRowsInSight() {
    // Shown, laid out and not drawn yet: the rows in sight are read and get their heights now. Read as they
    // are first drawn, rows with notes or parts would grow after that drawing and be drawn again.
    const int first = table_->rowAt(0);
    if (first < 0)
        return;
    const int below = table_->rowAt(table_->viewport()->height() - 1);
    const int last = below < 0 ? controller_.model()->rowCount() - 1 : below;
    QList<int> rows;
    for (int row = first; row <= last; ++row)
        rows.append(row);
    readingRowsInSight_ = true;
    controller_.model()->ensureDetails(rows);
    readingRowsInSight_ = false;
}

void TransactionsTableView::updateRowHeights(int first, int last) {
    const TransactionListModel* model = controller_.model();
    QHeaderView* rows = table_->verticalHeader();
    const int edited = controller_.indexOfEditedRow();
    bool resizedAboveEditor = false;
    for (int row = std::max(0, first); row <= last && row < model->rowCount(); ++row) {
        if (row == edited)
            continue;
        const QModelIndex index = model->index(row, 0);
        const int height = TransactionCellDelegate::rowHeight(
            table_->font(), !index.data(TransactionListModel::NotesRole).toString().isEmpty(),
            index.data(TransactionListModel::PartCountRole).toInt());
        if (rows->sectionSize(row) != height) {
            rows->resizeSection(row, height);
            resizedAboveEditor = resizedAboveEditor || (edited >= 0 && row < edited);
        }
    }
    // The editor lies over its row: rows above it that grow or shrink move it.
    if (resizedAboveEditor)
        placeEditor();
}

void TransactionsTableView::placeEditor() {
    const int row = controller_.indexOfEditedRow();
    if (editedSectionRow_ >= 0 && editedSectionRow_ != row) {
        const int previous = std::exchange(editedSectionRow_, -1);
        updateRowHeights(previous, previous);
    }
    if (row < 0 || !controller_.editPanelIsOpen()) {
        editedSectionRow_ = -1;
        return;
    }
    editedSectionRow_ = row;
    QHeaderView* rows = table_->verticalHeader();
    const int height = editor_->sizeHint().height();
    if (rows->sectionSize(row) != height)
        rows->resizeSection(row, height);
    const int top = rows->sectionViewportPosition(row);
    editor_->setGeometry(0, top, table_->viewport()->width(), height);
    editor_->raise();
}

bool TransactionsTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        showEmptyMessageIfNeeded();
        QTimer::singleShot(0, this, [this] { placeEditor(); });
    }
    return QWidget::eventFilter(watched, event);
}

const QStringList& TransactionsTableView::contextCommands() {
    static const QStringList commands{QStringLiteral("editTransaction"),
                                      QStringLiteral("toggleTransactionFlag"),
                                      QStringLiteral("matchTransactions"),
                                      QStringLiteral("newScheduledFromTransaction"),
                                      QString(),
                                      QStringLiteral("delete")};
    return commands;
}

bool TransactionsTableView::validateCommand(const QString& command, CommandState& state) {
    // A key typed in the editor is the editor's: Delete there must not delete the row being edited.
    if (command == QLatin1String("delete") && editor_->isAncestorOf(QApplication::focusWidget()))
        return false;
    const qsizetype selected = controller_.selectedRows().size();
    if (command == QLatin1String("editTransaction") || command == QLatin1String("delete")) {
        state.enabled = selected > 0;
    } else if (command == QLatin1String("newScheduledFromTransaction")) {
        state.enabled = selected == 1;
    } else if (command == QLatin1String("toggleTransactionFlag")) {
        const TransactionsTableController::CommandState flag =
            controller_.validateToggleTransactionFlagItem();
        state.enabled = flag.enabled;
        // The word after "Mark as" is the item's letter, whichever of the four titles it has.
        state.title = QString(flag.title).replace(QStringLiteral("Mark as "), QStringLiteral("Mark as &"));
    } else if (command == QLatin1String("matchTransactions")) {
        // Enabled: the command itself tells what a match needs.
        state.enabled = true;
    } else {
        return false;
    }
    return true;
}

void TransactionsTableView::performCommand(const QString& command) {
    CommandState state;
    if (!validateCommand(command, state) || !state.enabled)
        return;
    if (command == QLatin1String("editTransaction")) {
        if (controller_.editPanelIsOpen())
            TransactionListServices::shared().save();
        else
            controller_.showEditPanel();
    } else if (command == QLatin1String("delete")) {
        controller_.deleteSelectedTransactions();
    } else if (command == QLatin1String("newScheduledFromTransaction")) {
        const QList<Transaction*> chosen = controller_.selectedTransactions();
        if (chosen.size() == 1)
            MenuCommands::cloneScheduledFrom(chosen.first());
    } else if (command == QLatin1String("toggleTransactionFlag")) {
        controller_.toggleTransactionFlag();
    } else if (command == QLatin1String("matchTransactions")) {
        controller_.matchTransactions();
    }
}

void TransactionsTableView::showContextMenu(const QPoint& position) {
    static const QHash<QString, QString> titles{
        {QStringLiteral("editTransaction"), tr("Edit Transaction")},
        {QStringLiteral("matchTransactions"), tr("Match Transactions")},
        {QStringLiteral("newScheduledFromTransaction"), tr("New Scheduled Transaction from Transaction")},
        {QStringLiteral("delete"), tr("Delete")},
    };
    CommandRouter* router = CommandRouter::of(window());
    if (router == nullptr)
        return;
    // The commands of the rows of this list, whichever widget holds the focus: the list is the first link.
    QMenu menu(this);
    for (const QString& command : contextCommands()) {
        if (command.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        const QString title = router->validate(command, true, this).title;
        QAction* item =
            router->contextItem(title.isEmpty() ? titles.value(command) : title, command, &menu, this);
        item->setObjectName(command);
        menu.addAction(item);
    }
    menu.exec(position);
}
