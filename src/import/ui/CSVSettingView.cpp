/*
 * Lets the person map file columns to fields and start the import, with the controller holding all
 * settings. Widgets pass each change to the controller, whose changed signal comes back to
 * updateUIStates() to refresh what depends on it. After the controller receives new rows, reload()
 * must be called to bring the checkboxes, table and column widths in line. Import hands a
 * successful attempt on by signal; an alert leaves the view open for another try.
 */
#include "import/ui/CSVSettingView.h"

#include "import/ui/CSVRowsModel.h"
#include "import/ui/PopupHeaderView.h"
#include "widgets/Alerts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

CSVSettingView::CSVSettingView(CSVSettingsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("CSVSetting"));
    model_ = new CSVRowsModel(controller_, this);
    instruction_ = new QLabel(this);
    instruction_->setObjectName(QStringLiteral("instructionField"));
    instruction_->setWordWrap(true);
    instruction_->setTextFormat(Qt::PlainText);

    tableView_ = new QTableView(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    header_ = new PopupHeaderView(tableView_);
    tableView_->setHorizontalHeader(header_);
    tableView_->setModel(model_);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->verticalHeader()->hide();
    tableView_->setWordWrap(false);
    // The filter sees the table's key presses before the table does, so Space and Alt+Down can
    // open the field menu.
    tableView_->installEventFilter(this);
    tableView_->setMinimumHeight(160);

    hasHeader_ = new QCheckBox(QStringLiteral("First row is a header"), this);
    separateSign_ = new QCheckBox(QStringLiteral("Amount sign is in a separate column"), this);
    negativeSide_ = new QComboBox(this);
    negativeSide_->setObjectName(QStringLiteral("negativeSidePopup"));
    // The item data is the value for setCreditIsNegative(), and the order matters too:
    // updateUIStates() selects index 0 for false and 1 for true.
    negativeSide_->addItem(QStringLiteral("Debit (DR, D, -) is negative"), false);
    negativeSide_->addItem(QStringLiteral("Credit (CR, C, +) is negative"), true);
    separateDepositWithdrawal_ =
        new QCheckBox(QStringLiteral("Deposit and withdrawal are in separate columns"), this);
    remember_ = new QCheckBox(QStringLiteral("Remember these settings for this account"), this);
    import_ = new QPushButton(QStringLiteral("Import"), this);
    import_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);

    auto* options = new QVBoxLayout;
    options->addWidget(hasHeader_);
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(separateSign_);
    signRow->addWidget(negativeSide_);
    signRow->addStretch(1);
    options->addLayout(signRow);
    options->addWidget(separateDepositWithdrawal_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remember_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(import_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(instruction_);
    layout->addWidget(tableView_, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);

    connect(header_, &PopupHeaderView::menuRequested, this,
            [this](int column) { showMenuForColumn(column); });
    // toggled also fires when code changes a checkbox, so the methods that copy controller state
    // into these boxes block their signals first.
    connect(hasHeader_, &QCheckBox::toggled, &controller_, &CSVSettingsController::setHasHeader);
    connect(separateSign_, &QCheckBox::toggled, &controller_, &CSVSettingsController::setSeparateAmountSign);
    // activated fires on the person's choice alone, so setCurrentIndex() in updateUIStates() does
    // not call back into the controller.
    connect(negativeSide_, &QComboBox::activated, this,
            [this](int index) { controller_.setCreditIsNegative(negativeSide_->itemData(index).toBool()); });
    connect(separateDepositWithdrawal_, &QCheckBox::toggled, &controller_,
            &CSVSettingsController::setSeparateDepositWithdrawal);
    connect(remember_, &QCheckBox::toggled, &controller_, &CSVSettingsController::setRememberSetting);
    connect(import_, &QPushButton::clicked, this, &CSVSettingView::import);
    connect(cancel_, &QPushButton::clicked, this, &CSVSettingView::userDidCancelCSVImport);
    connect(&controller_, &CSVSettingsController::changed, this, &CSVSettingView::updateUIStates);
    setTabOrder(tableView_, hasHeader_);
    setTabOrder(hasHeader_, separateSign_);
    setTabOrder(separateSign_, negativeSide_);
    setTabOrder(negativeSide_, separateDepositWithdrawal_);
    setTabOrder(separateDepositWithdrawal_, remember_);
    setTabOrder(remember_, cancel_);
    setTabOrder(cancel_, import_);
}

// The blockers last until the method returns. Without them, setting the first box would call a
// controller setter, and its change could arrive while the other boxes still show the previous
// file's state.
void CSVSettingView::reload() {
    const QSignalBlocker blockHeader(hasHeader_);
    const QSignalBlocker blockSign(separateSign_);
    const QSignalBlocker blockSeparate(separateDepositWithdrawal_);
    const QSignalBlocker blockRemember(remember_);
    hasHeader_->setChecked(controller_.hasHeader());
    separateSign_->setChecked(controller_.separateAmountSign());
    separateDepositWithdrawal_->setChecked(controller_.separateDepositWithdrawal());
    remember_->setChecked(controller_.rememberSetting());
    // Hiding the box leaves its checked state and the controller's setting as they are.
    remember_->setVisible(controller_.isImportFromBank());
    // The model is reset before the columns are measured, so that the widths come from the new
    // rows.
    model_->reload();
    sizeTableColumnsToFitContent();
    updateUIStates();
    // Gives the keyboard a starting cell, so Space opens the first column's menu straight away.
    if (model_->rowCount() > 0)
        tableView_->setCurrentIndex(model_->index(0, 0));
}

void CSVSettingView::sizeTableColumnsToFitContent() {
    tableView_->resizeColumnsToContents();
    // A measured width of 40 becomes 80, 120 stays, and 300 becomes 160, where long texts are cut
    // off because word wrap is off.
    for (int column = 0; column < model_->columnCount(); ++column)
        tableView_->setColumnWidth(column, std::clamp(tableView_->columnWidth(column), 80, 160));
}

// Runs after each change in the controller and at the end of reload(). It copies state one way,
// from the controller to the widgets, and must not trigger the setters again.
void CSVSettingView::updateUIStates() {
    {
        // The mapping may turn the sign option on by itself.
        const QSignalBlocker blockSign(separateSign_);
        // Within reload() the signals are already blocked; the inner blocker restores that state
        // when it ends, so they stay blocked afterwards.
        separateSign_->setChecked(controller_.separateAmountSign());
    }
    negativeSide_->setCurrentIndex(controller_.creditIsNegative() ? 1 : 0);
    negativeSide_->setVisible(controller_.separateAmountSign());
    separateSign_->setEnabled(controller_.separateAmountSignEnabled());
    separateDepositWithdrawal_->setEnabled(controller_.separateDepositWithdrawalEnabled());
    import_->setEnabled(controller_.importEnabled());
    instruction_->setText(controller_.instructionText());
    // Repaints cells and headers, whose colors and titles depend on the mapping.
    tableView_->viewport()->update();
    header_->viewport()->update();
}

// Serves both header clicks and the keyboard, so the range check also covers a table without
// columns.
void CSVSettingView::showMenuForColumn(int column) {
    if (column < 0 || column >= model_->columnCount())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("fieldMenu"));
    QFont font = menu.font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    menu.setFont(font);
    // The first item stands for "no field".
    QAction* none = menu.addAction(QStringLiteral("\t\t"));
    // The item shows the title but carries the field's own name as data, which is what the mapping
    // needs.
    for (const QString& field : controller_.fieldsNotYetMapped())
        menu.addAction(CSVSettingsController::titleForField(field))->setData(field);
    const QRect section = header_->sectionRect(column);
    // Waits until the menu closes. Dismissing it returns null, which leaves the mapping alone,
    // unlike choosing the blank item, which clears it.
    QAction* chosen = menu.exec(header_->mapToGlobal(section.bottomLeft()));
    if (!chosen)
        return;
    // The blank item is recognized by its pointer. It carries no data, so reading it like the
    // others would map an empty field name instead of none.
    controller_.mapColumn(column,
                          chosen == none ? std::nullopt : std::optional<QString>(chosen->data().toString()));
}

bool CSVSettingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down needs Alt here; on its own it goes to the table and moves the current cell.
        if (key->key() == Qt::Key_Space ||
            (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
            // With no current cell the first column is used.
            showMenuForColumn(tableView_->currentIndex().isValid() ? tableView_->currentIndex().column() : 0);
            // Consumes the key, so the table does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSVSettingView::import() {
    // Checked here as well as on the button, so the rule holds for any caller.
    if (!controller_.importEnabled())
        return;
    const CSVSettingsController::ImportAttempt attempt = controller_.import();
    // An alert means the attempt failed: it is shown over this view and no signal goes out, so the
    // settings can be changed and Import pressed again.
    if (attempt.alert) {
        Alerts::run(*attempt.alert, this);
        return;
    }
    emit didFinishParsingCSV(attempt);
}
