#include "transactions/SplitRowController.h"

#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/EditViewController.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

SplitRowController::SplitRowController(EditViewController& editor, ObjectContext& context,
                                       CategoryDL* category, const QString& currencyCode, QWidget* parent)
    : QWidget(parent), editor_(editor), categoryField_(new CategoryField(context, this)),
      currencyField_(new CurrencyField(this)), plusButton_(new QToolButton(this)),
      minusButton_(new QToolButton(this)), category_(category) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(categoryField_, 3);
    layout->addWidget(currencyField_, 2);
    layout->addWidget(plusButton_);
    layout->addWidget(minusButton_);
    plusButton_->setText(QStringLiteral("+"));
    plusButton_->setToolTip(tr("Add a split"));
    minusButton_->setText(QStringLiteral("\u2212"));
    minusButton_->setToolTip(tr("Remove this split"));
    // Reached by Tab and pressed by Space; a click leaves the focus where it is.
    plusButton_->setFocusPolicy(Qt::TabFocus);
    // Lines keep their columns aligned whether or not they show the add button.
    QSizePolicy keepsItsPlace = plusButton_->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    plusButton_->setSizePolicy(keepsItsPlace);
    minusButton_->setFocusPolicy(Qt::TabFocus);
    categoryField_->setCategoryValue(category);
    currencyField_->setCurrencyCode(currencyCode);
    connect(categoryField_, &CategoryField::categoryChanged, this,
            [this] { category_ = categoryField_->categoryValue(); });
    connect(currencyField_->amountField(), &AmountField::amountChanged, this,
            &SplitRowController::amountChanged);
    // The line may go away with the click: the editor is told after the click has been handled.
    connect(plusButton_, &QToolButton::clicked, this,
            [this] { QTimer::singleShot(0, &editor_, [editor = &editor_] { editor->addSplitRow(); }); });
    connect(minusButton_, &QToolButton::clicked, this, [this] {
        QTimer::singleShot(0, &editor_, [editor = &editor_, row = this] { editor->removeSplitRow(row); });
    });
}

// An amount field losing the focus as the line goes ends its editing: nothing is left to tell.
SplitRowController::~SplitRowController() {
    currencyField_->amountField()->disconnect(this);
}

void SplitRowController::setAmount(const std::optional<Decimal>& amount) {
    currentAmount_ = amount;
    currencyField_->amountField()->setAmount(amount);
}

void SplitRowController::showPlusButton(bool shown) {
    plusButton_->setVisible(shown);
}

void SplitRowController::amountChanged() {
    const AmountField* field = currencyField_->amountField();
    const Decimal typed = field->interpretedAmount();
    if ((currentAmount_ && *currentAmount_ != typed) || (!currentAmount_ && field->hasValue()))
        amountChangedByUser_ = true;
    currentAmount_ = field->hasValue() || currentAmount_ ? std::optional<Decimal>(typed) : std::nullopt;
    editor_.updateSplitsView();
}
