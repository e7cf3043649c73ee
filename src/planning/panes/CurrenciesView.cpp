/*
 * Shows the controller's two lists in a pop-up and a table, and passes a choice in the pop-up to
 * switchHomeCurrency(). Whatever comes of the choice, the controller answers with
 * homeCurrencyShown, which puts the pop-up back on row 0. An event filter on the pop-up stops keys
 * and the wheel from changing its row while the list is closed.
 */
#include "planning/panes/CurrenciesView.h"

#include "planning/panes/CurrenciesController.h"

#include "ui_Currencies.h"

#include <QHeaderView>
#include <QKeyEvent>

CurrenciesView::CurrenciesView(CurrenciesController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), ui_(std::make_unique<Ui::Currencies>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("currenciesPane"));
    ui_->homeCurrencyPopup->setModel(&controller_.popUpCurrenciesModel());
    ui_->homeCurrencyPopup->setModelColumn(CurrencyListModel::NameColumn);
    QTableView* table = ui_->tableView;
    table->setModel(&controller_.currenciesModel());
    table->verticalHeader()->hide();
    // The row height follows the font: a font height of 16 gives rows of 24.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setSectionResizeMode(CurrencyListModel::NameColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(CurrencyListModel::CodeColumn,
                                                    QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(CurrencyListModel::RateColumn,
                                                    QHeaderView::ResizeToContents);
    table->horizontalHeader()->setHighlightSections(false);

    // The controller set its text in its own constructor, before this view could hear the signal,
    // so the first value is read directly. A null text leaves the label as the form has it.
    if (!controller_.lastUpdatedText().isNull())
        ui_->lastUpdatedLabel->setText(controller_.lastUpdatedText());
    connect(&controller_, &CurrenciesController::lastUpdatedChanged, ui_->lastUpdatedLabel, &QLabel::setText);
    connect(&controller_, &CurrenciesController::homeCurrencyShown, this, &CurrenciesView::showHomeCurrency);
    ui_->homeCurrencyPopup->installEventFilter(this);
    // activated comes only from the person's choice, not from setCurrentIndex(), so
    // showHomeCurrency() can't start another switch.
    connect(ui_->homeCurrencyPopup, &QComboBox::activated, &controller_,
            &CurrenciesController::switchHomeCurrency);
    showHomeCurrency();
}

CurrenciesView::~CurrenciesView() = default;

QComboBox* CurrenciesView::homeCurrencyPopup() const {
    return ui_->homeCurrencyPopup;
}
QTableView* CurrenciesView::tableView() const {
    return ui_->tableView;
}
QLabel* CurrenciesView::lastUpdatedLabel() const {
    return ui_->lastUpdatedLabel;
}

bool CurrenciesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui_->homeCurrencyPopup)
        return QWidget::eventFilter(watched, event);
    // The wheel is swallowed: it neither changes the row nor opens the list.
    if (event->type() == QEvent::Wheel)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shortcuts pass on to the pop-up untouched. Shift isn't in the mask, so a capital letter is
    // handled like a small one.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        break;
    default:
        // A letter would choose the first currency it begins, a switch of its own.
        if (key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        break;
    }
    ui_->homeCurrencyPopup->showPopup();
    return true;
}

void CurrenciesView::showHomeCurrency() {
    // Row 0 is the home currency because the pop-up's model sorts it to the top.
    ui_->homeCurrencyPopup->setCurrentIndex(0);
}
