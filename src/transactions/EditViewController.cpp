/*
 * Runs the panel that edits one transaction in place within its list. setup() copies the
 * transaction into the fields, the user works on the fields, and writeFieldsToTransaction() copies
 * them back when the edit is kept. The category lives either in currentCategory_ or in the split
 * lines of rows_, and isShowingSplits_ tells which of the two is written. Saving and cancelling go
 * through the parent controller, which closes the panel and is then asked to take the focus.
 * transaction_ must be set before setup() is called.
 */
#include "transactions/EditViewController.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/NotificationCenter.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CheckNumberFormatter.h"
#include "transactions/CurrencyField.h"
#include "transactions/PayeeCompleter.h"
#include "transactions/SplitRowController.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TransactionsTableController.h"
#include "widgets/DLDatePicker.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

EditViewController::EditViewController(TransactionsTableController& parentController, QWidget* parent)
    : QWidget(parent), parentController_(parentController), context_(parentController.context()) {
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

EditViewController::~EditViewController() {
    // The date picker is the first widget buildFields() makes, so it stands for all of them:
    // without it there is nothing to disconnect.
    if (!datePicker_)
        return;
    // Fields losing the focus as the panel goes end their editing: nothing is left to tell.
    currencyField_->amountField()->disconnect(this);
    singleCategoryField_->disconnect(this);
    for (SplitRowController* row : rows_)
        row->currencyField()->amountField()->disconnect(row);
}

// The fields are made when the panel is first wanted, not with its list: a list is often shown and left
// without its editor ever being opened.
void EditViewController::ensureFields() {
    if (!datePicker_)
        buildFields();
}

void EditViewController::buildFields() {
    datePicker_ = new DLDatePicker(this);
    datePicker_->setCalendarPopup(true);
    checkNumberField_ = new QLineEdit(this);
    checkNumberField_->setPlaceholderText(tr("Check #"));
    // The same limit of 18 digits that CheckNumberFormatter reads. The pattern also accepts an
    // empty text, as a transaction need not have a check number.
    checkNumberField_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\d{0,18}\\s*")), checkNumberField_));
    checkNumberField_->setMaximumWidth(80);
    titleField_ = new QLineEdit(this);
    titleField_->setPlaceholderText(tr("Payee"));
    currencyField_ = new CurrencyField(this);
    notesField_ = new QLineEdit(this);
    notesField_->setPlaceholderText(tr("Notes"));

    categoryView_ = new QWidget(this);
    auto* single = new QHBoxLayout(categoryView_);
    single->setContentsMargins(0, 0, 0, 0);
    singleCategoryField_ = new CategoryField(context_, categoryView_);
    splitButton_ = new QPushButton(tr("Split"), categoryView_);
    splitButton_->setObjectName(QStringLiteral("splitButton"));
    splitButton_->setFocusPolicy(Qt::TabFocus); // reached by Tab, pressed by Space; a click leaves the focus
    splitButton_->setToolTip(tr("Split this transaction into several categories"));
    single->addWidget(singleCategoryField_, 1);
    single->addWidget(splitButton_);

    splitsView_ = new QWidget(this);
    splitsLayout_ = new QVBoxLayout(splitsView_);
    splitsLayout_->setContentsMargins(0, 0, 0, 0);
    splitsLayout_->setSpacing(5);
    // Made without a place in the layout: updateSplitsView() puts it under the last line when
    // there is a remainder to show.
    remainderField_ = new QLabel(splitsView_);
    remainderField_->setTextFormat(Qt::PlainText);
    remainderField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    accountRow_ = new QWidget(this);
    auto* accountLayout = new QHBoxLayout(accountRow_);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    auto* accountLabel = new QLabel(tr("Account:"), accountRow_);
    accountPopup_ = new QComboBox(accountRow_);
    accountLayout->addWidget(accountLabel);
    accountLayout->addWidget(accountPopup_, 1);
    accountLayout->addStretch(2);

    // The advanced area, folded under its disclosure button: the bank's own line of a matched or imported
    // transaction, and the account of a transaction edited in the list of all accounts.
    disclosureButton_ = new QToolButton(this);
    disclosureButton_->setObjectName(QStringLiteral("disclosureButton"));
    disclosureButton_->setCheckable(true);
    disclosureButton_->setAutoRaise(true);
    disclosureButton_->setFocusPolicy(Qt::NoFocus);
    disclosureButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosureButton_->setText(tr("Details"));
    advancedView_ = new QWidget(this);
    auto* advancedLayout = new QVBoxLayout(advancedView_);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    advancedLayout->setSpacing(4);
    advancedAccountRow_ = new QLabel(advancedView_);
    advancedAccountRow_->setObjectName(QStringLiteral("advancedAccountRow"));
    advancedAccountRow_->setTextFormat(Qt::PlainText);
    bankRow_ = new QWidget(advancedView_);
    advancedLayout->addWidget(bankRow_);
    advancedLayout->addWidget(advancedAccountRow_);
    auto* bankLayout = new QHBoxLayout(bankRow_);
    bankLayout->setContentsMargins(0, 0, 0, 0);
    bankTitle_ = new QLabel(bankRow_);
    bankTitle_->setTextFormat(Qt::PlainText);
    undoMatchButton_ = new QPushButton(tr("Undo Match"), bankRow_);
    undoMatchButton_->setFocusPolicy(Qt::NoFocus);
    bankLayout->addWidget(bankTitle_, 1);
    bankLayout->addWidget(undoMatchButton_);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(datePicker_, 0, 0);
    grid->addWidget(checkNumberField_, 0, 1);
    grid->addWidget(titleField_, 0, 2);
    grid->addWidget(currencyField_, 0, 3);
    // The single category and the split lines share these grid cells, so one of the two views has
    // to be hidden whenever the other is shown.
    grid->addWidget(categoryView_, 1, 0, 1, 3, Qt::AlignTop);
    grid->addWidget(splitsView_, 1, 0, 1, 3, Qt::AlignTop);
    grid->addWidget(notesField_, 1, 3, Qt::AlignTop);
    grid->addWidget(accountRow_, 2, 0, 1, 4);
    grid->addWidget(disclosureButton_, 3, 0, 1, 4, Qt::AlignLeft);
    grid->addWidget(advancedView_, 4, 0, 1, 4);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 2);

    // This keeps currentCategory_ in step with the user's choices. setCategoryValue() sends no
    // signal, so code that sets the category itself has to set both the field and
    // currentCategory_.
    connect(singleCategoryField_, &CategoryField::categoryChanged, this,
            [this] { currentCategory_ = singleCategoryField_->categoryValue(); });
    connect(splitButton_, &QPushButton::clicked, this, &EditViewController::split);
    connect(currencyField_->amountField(), &AmountField::amountChanged, this,
            &EditViewController::amountChanged);
    payeeCompleter_ = new PayeeCompleter(titleField_, context_);
    connect(payeeCompleter_, &PayeeCompleter::completionAccepted, this, &EditViewController::payeeAccepted);
    // activated is sent for a choice by the user and not for setCurrentIndex(), so an account
    // filled in by setup() or payeeAccepted() does not count as picked by hand.
    connect(accountPopup_, &QComboBox::activated, this, [this] {
        accountPickedByHand_ = true;
        accountChosen();
    });
    connect(disclosureButton_, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            showAdvanced();
        else
            hideAdvanced();
    });
    connect(undoMatchButton_, &QPushButton::clicked, this, [this] {
        if (!transaction_)
            return;
        parentController_.undoMatch(transaction_);
        // The open editor shows the transaction as it now is: no longer matched.
        if (transaction_)
            layOutBankRows();
    });
}

// ---- Opening ----

void EditViewController::setup(bool isAdd) {
    DL_ASSERT(transaction_ != nullptr, "the editor opens on a transaction");
    ensureFields();
    isAdd_ = isAdd;
    payeeCompleter_->reset();
    Transaction* t = transaction_;

    // The account can be chosen just while adding in a list that spans accounts; in a single
    // account's list, or when editing, the transaction's own account applies.
    choosesAccount_ = isAdd && !parentController_.isAccountSpecific();
    accountPickedByHand_ = false;
    accountRow_->setVisible(choosesAccount_);
    accountPopup_->clear();
    if (choosesAccount_) {
        QList<Account*> accounts = Account::allInContext(context_);
        std::sort(accounts.begin(), accounts.end(),
                  [](const Account* a, const Account* b) { return a->name() < b->name(); });
        // The pointer is stored as ManagedObject* because chosenAccount() reads the entry back as
        // exactly that type; a QVariant holding another pointer type might not convert.
        for (Account* account : accounts)
            accountPopup_->addItem(account->name(),
                                   QVariant::fromValue(static_cast<ManagedObject*>(account)));
        // An account that is not in the list gives -1, which selects nothing; chosenAccount() then
        // falls back to the transaction's own account.
        accountPopup_->setCurrentIndex(int(accounts.indexOf(t->account())));
    }
    layOutBankRows();

    showCurrency(t->account() ? t->account()->currencyCode() : QString());
    datePicker_->showInTheUsersFormat();
    datePicker_->setDateValue(t->date());
    checkNumberField_->setText(CheckNumberFormatter().stringForValue(t->checkNumber()));
    titleField_->setText(t->title());
    notesField_->setText(t->notes());
    // A new transaction opens with an empty amount instead of a figure the user would have to
    // delete first. The total is set before the split lines are built, since remainder() subtracts
    // them from it.
    currencyField_->amountField()->setAmount(isAdd ? std::nullopt : std::optional<Decimal>(t->amount()));

    qDeleteAll(rows_);
    rows_.clear();
    const QList<PlainSplit> parts = t->splits();
    // One part, or none, is edited as a single category; the split lines need at least two parts.
    if (parts.size() < 2) {
        isShowingSplits_ = false;
        currentCategory_ = parts.isEmpty() ? nullptr : parts.first().category();
        singleCategoryField_->setCategoryValue(currentCategory_);
        categoryView_->show();
        splitsView_->hide();
    } else {
        currentCategory_ = nullptr;
        for (const PlainSplit& part : t->sortedSplits()) {
            auto* row = new SplitRowController(*this, context_, part.category(),
                                               currencyField_->currencyCode(), splitsView_);
            row->setAmount(part.amount());
            // A part without a category does not count as entered by the user, so if it is the
            // last line it can take up a remainder by itself.
            row->setAmountChangedByUser(part.category() != nullptr);
            rows_.append(row);
        }
        isShowingSplits_ = true;
        categoryView_->hide();
        splitsView_->show();
        updateSplitsView();
    }
    // Comes after the split lines exist, because the loop lists their widgets.
    setupKeyLoop();
    fitHeight();
}

void EditViewController::showPanel() {
    ensureFields();
    show();
    raise();
    // The payee is selected whole, so that typing replaces it at once.
    titleField_->setFocus(Qt::OtherFocusReason);
    titleField_->selectAll();
}

// The focus is looked at before hide(), which would move it away and leave nothing to tell whether
// it was in the panel.
void EditViewController::hidePanel() {
    // The keys typed next go to the list, not to a field of the hidden panel.
    if (isAncestorOf(QApplication::focusWidget()))
        emit parentController_.focusRequested();
    hide();
}

void EditViewController::layOutBankRows() {
    const Transaction* t = transaction_;
    const bool matched = t->isMatched();
    const bool bank = t->isBank();
    bankRow_->setVisible(matched || bank);
    undoMatchButton_->setVisible(matched);
    if (matched || bank) {
        const QString day = t->ofxDate() ? DateText::mediumDate(*t->ofxDate()) : QString();
        // Both texts go in through one arg() call, so a "%2" inside the bank's title is shown as
        // it is and not replaced by the date.
        bankTitle_->setText(
            (matched ? tr("Matched with the bank's \"%1\", %2") : tr("From the bank: \"%1\", %2"))
                .arg(t->ofxTitle(), day));
    }
    // While adding, no account is shown here: it is either picked in the account row or given by
    // the list.
    const bool showsAccount = !isAdd_ && !parentController_.isAccountSpecific() && t->account();
    advancedAccountRow_->setVisible(showsAccount);
    if (showsAccount)
        advancedAccountRow_->setText(tr("Account: %1").arg(t->account()->name()));
    // Every opening starts folded; without a row to show there is nothing to unfold.
    const QSignalBlocker quiet(disclosureButton_);
    disclosureButton_->setChecked(false);
    disclosureButton_->setVisible(matched || bank || showsAccount);
    // Called directly because the button's signal is blocked; it also sets the arrow, which a
    // button already unchecked would never have triggered.
    hideAdvanced();
}

// False before the fields are built. isHidden() asks for the area's own state, so the answer does
// not depend on the panel being on screen.
bool EditViewController::advancedViewIsShown() const {
    return advancedView_ && !advancedView_->isHidden();
}

void EditViewController::showAdvanced() {
    disclosureButton_->setArrowType(Qt::DownArrow);
    advancedView_->show();
    fitHeight();
}

void EditViewController::hideAdvanced() {
    disclosureButton_->setArrowType(Qt::RightArrow);
    advancedView_->hide();
    fitHeight();
}

// The split lines carry currency fields of their own and have to follow the total's currency.
void EditViewController::showCurrency(const QString& code) {
    currencyField_->setCurrencyCode(code);
    for (SplitRowController* row : rows_)
        row->currencyField()->setCurrencyCode(code);
}

Account* EditViewController::chosenAccount() const {
    if (!choosesAccount_)
        return transaction_ ? transaction_->account() : nullptr;
    // With no entry selected the data is empty and the pointer null, which leads to the
    // transaction's account; the result can still be null if it has none.
    auto* chosen = accountPopup_->currentData().value<ManagedObject*>();
    return chosen ? static_cast<Account*>(chosen) : (transaction_ ? transaction_->account() : nullptr);
}

void EditViewController::accountChosen() {
    if (const Account* account = chosenAccount())
        showCurrency(account->currencyCode());
}

// ---- Splits ----

Decimal EditViewController::remainder() const {
    // A total of 100 with lines of 60 and 30 leaves 10; lines of 90 and 30 leave -20, so the sign
    // shows whether too little or too much was shared out.
    Decimal rest = currencyField_->amountField()->interpretedAmount();
    for (const SplitRowController* row : rows_)
        rest -= row->amount();
    return rest;
}

// Turns the single category into two lines: the first takes over the current category and the
// whole amount, the second starts without either.
void EditViewController::split() {
    qDeleteAll(rows_);
    rows_.clear();
    AmountField* amount = currencyField_->amountField();
    auto* first = new SplitRowController(*this, context_, currentCategory_, currencyField_->currencyCode(),
                                         splitsView_);
    // An empty total leaves the first line empty as well, instead of writing a figure into it.
    first->setAmount(amount->hasValue() ? std::optional<Decimal>(amount->interpretedAmount()) : std::nullopt);
    auto* second =
        new SplitRowController(*this, context_, nullptr, currencyField_->currencyCode(), splitsView_);
    rows_ = {first, second};
    splitsView_->show();
    categoryView_->hide();
    isShowingSplits_ = true;
    currentCategory_ = nullptr;
    updateSplitsView();
    setupKeyLoop();
    // The focus goes to what is still to be entered: the amount if the first line brought a
    // category along, otherwise its category.
    if (first->category())
        first->currencyField()->amountField()->setFocus(Qt::OtherFocusReason);
    else
        first->categoryField()->selectText();
}

void EditViewController::addSplitRow() {
    auto* row = new SplitRowController(*this, context_, nullptr, currencyField_->currencyCode(), splitsView_);
    // Starting from zero, the new line can take up the remainder in updateSplitsView(): added to
    // lines of 60 and 30 under a total of 100 it becomes 10, unless its amount counts as changed
    // by the user.
    row->setAmount(Decimal());
    rows_.append(row);
    updateSplitsView();
    setupKeyLoop();
    row->categoryField()->selectText();
}

void EditViewController::removeSplitRow(SplitRowController* row) {
    // A line already taken out may live on until its delayed deletion, so a second request for it
    // finds no index and does nothing.
    const qsizetype at = rows_.indexOf(row);
    if (at < 0)
        return;
    // The line's own minus button pressed from the keyboard: the focus stays with the lines left.
    const bool hadFocus = row->isAncestorOf(QApplication::focusWidget());
    rows_.removeAt(at);
    row->hide();
    // Deleted later and not at once, because the call may come from a button of this very line,
    // whose handler is still running.
    row->deleteLater();
    // A single line is no split: its category moves back to the single field.
    if (rows_.size() == 1)
        merge();
    else
        updateSplitsView();
    setupKeyLoop();
    // The focus moves to the line above the removed one, or to the new first line: removing index
    // 2 focuses 1, removing 0 focuses 0. After a merge no lines are left, so the single category
    // field takes it.
    if (hadFocus) {
        if (!isShowingSplits_)
            singleCategoryField_->selectText();
        else
            rows_[std::max<qsizetype>(at - 1, 0)]->currencyField()->amountField()->setFocus(
                Qt::TabFocusReason);
    }
}

// Expects exactly one line in rows_. Its category is kept and its amount dropped, as the
// transaction's amount is read from the total field.
void EditViewController::merge() {
    SplitRowController* remaining = rows_.takeFirst();
    currentCategory_ = remaining->category();
    remaining->deleteLater();
    isShowingSplits_ = false;
    singleCategoryField_->setCategoryValue(currentCategory_);
    splitsView_->hide();
    categoryView_->show();
    fitHeight();
}

// Rebuilds the column of lines from rows_ and settles the remainder. It has to run after each
// change to the lines or the total.
void EditViewController::updateSplitsView() {
    // takeAt() hands over the layout item, which must be deleted here; the widget it held is not
    // deleted with it and can be added again.
    while (QLayoutItem* item = splitsLayout_->takeAt(0))
        delete item;
    remainderField_->hide();
    for (SplitRowController* row : rows_) {
        splitsLayout_->addWidget(row);
        row->showPlusButton(row == rows_.last());
        // A child widget added to a parent already on screen stays hidden until it is shown.
        row->show();
    }
    const Decimal rest = remainder();
    if (!rest.isZero() && !rows_.isEmpty()) {
        SplitRowController* last = rows_.last();
        // With a total of 100 and lines of 60 and 30, the rest is 10. If the user set the last
        // line, its 30 stands and the label shows 10; otherwise the line becomes 40 and no label
        // appears.
        if (last->amountChangedByUser()) {
            remainderField_->setText(
                tr("Remainder: %1").arg(currencyField_->amountField()->formatter().stringForValue(rest)));
            splitsLayout_->addWidget(remainderField_);
            remainderField_->show();
        } else {
            last->setAmount(last->amount() + rest);
        }
    }
    fitHeight();
}

// Without split lines the total stands alone and there is no remainder to settle.
void EditViewController::amountChanged() {
    if (isShowingSplits_)
        updateSplitsView();
}

// ---- Payee completion ----

void EditViewController::payeeAccepted(const QString& completion) {
    // A payee's usual category fills a gap only: a category already present, or a split, is left
    // as it is.
    if (!isShowingSplits_ && !currentCategory_) {
        if (CategoryDL* category = Transaction::mostUsedCategoryForName(completion, context_)) {
            currentCategory_ = category;
            singleCategoryField_->setCategoryValue(category);
        }
    }
    if (choosesAccount_ && !accountPickedByHand_) {
        if (Account* account = Transaction::mostUsedAccountForName(completion, context_)) {
            const int index = accountPopup_->findText(account->name(), Qt::MatchExactly);
            if (index >= 0) {
                // Setting the index in code does not send activated. accountPickedByHand_
                // therefore stays false, and another accepted payee may still change the account.
                accountPopup_->setCurrentIndex(index);
                accountChosen(); // the amounts are shown in that account's currency
            }
        }
    }
}

// ---- Writing back, Return and Escape ----

void EditViewController::writeFieldsToTransaction() {
    Transaction* t = transaction_;
    t->setDate(datePicker_->dateValue());
    // A blank field reads as no number, so emptying it removes the check number.
    t->setCheckNumber(CheckNumberFormatter().read(checkNumberField_->text()).number);
    t->setTitle(titleField_->text());
    t->setAmount(currencyField_->amountField()->interpretedAmount());
    t->setNotes(notesField_->text());
    // The account chosen while adding reaches the transaction only now, with everything else typed.
    if (Account* account = chosenAccount(); account && account != t->account())
        t->moveTo(account);
    // Exactly one of the two forms is written, chosen by isShowingSplits_; in split mode
    // currentCategory_ is null and must not be used.
    if (isShowingSplits_) {
        QList<PlainSplit> parts;
        for (const SplitRowController* row : rows_)
            parts.append(PlainSplit(row->category(), row->amount()));
        t->setMultipleCategoriesAndAmounts(parts);
    } else {
        t->setSingleCategory(currentCategory_);
    }
    NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
}

void EditViewController::saveAndClose() {
    // A second call after the panel has closed does nothing, so one edit is not saved twice.
    if (!parentController_.editPanelIsOpen())
        return;
    // If a typed day cannot be committed the panel stays open, with nothing written yet.
    if (!DLDatePicker::commitTypedDaysIn(this))
        return;
    // The panel closes and writes its changes before save(), which would otherwise store the
    // transaction without them.
    parentController_.closeEditPanelWriteChanges(true);
    TransactionListServices::shared().save();
    emit parentController_.focusRequested();
}

// Unlike saveAndClose(), this neither commits typed days nor saves.
void EditViewController::cancelOperation() {
    if (!parentController_.editPanelIsOpen())
        return;
    parentController_.closeEditPanelDiscardingChanges();
    emit parentController_.focusRequested();
}

void EditViewController::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // A Return that settles an edited category is consumed by CategoryField and does not arrive
    // here; the next one does, and saves.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Fields end their editing first (the amount is formatted, a typed category is looked up).
        if (QWidget* focused = focusWidget())
            if (auto* edit = qobject_cast<QLineEdit*>(focused); edit && edit != titleField_)
                emit edit->editingFinished();
        saveAndClose();
        event->accept();
        return;
    case Qt::Key_Escape:
        cancelOperation();
        event->accept();
        return;
    default:
        // A key the fields leave unused ends here: the panel lies inside the list's table, which would take
        // an arrow or Page Down as a move to another row and so end the edit half typed.
        event->accept();
    }
}

// ---- Layout ----

// Tab follows the fields as they are drawn, left to right and row by row, and wraps within the panel.
void EditViewController::setupKeyLoop() {
    // The list holds the widgets of the current mode and lines, so it has to be made again
    // whenever a line is added or removed or the mode changes.
    keyLoop_ = {datePicker_->lineEdit(), checkNumberField_, titleField_, currencyField_->amountField()};
    if (isShowingSplits_) {
        for (SplitRowController* row : rows_) {
            keyLoop_.append(row->categoryField()->lineEdit());
            keyLoop_.append(row->currencyField()->amountField());
            keyLoop_.append(row->plusButton()); // only the last line shows it
            keyLoop_.append(row->minusButton());
        }
    } else {
        keyLoop_.append(singleCategoryField_->lineEdit());
        keyLoop_.append(splitButton_);
    }
    keyLoop_.append(notesField_);
    if (choosesAccount_)
        keyLoop_.append(accountPopup_);
    // This chains neighbours from first to last; the step from the last back to the first is made
    // by focusNextPrevChild().
    for (qsizetype i = 0; i + 1 < keyLoop_.size(); ++i)
        QWidget::setTabOrder(keyLoop_[i], keyLoop_[i + 1]);
}

bool EditViewController::focusNextPrevChild(bool next) {
    QWidget* focused = focusWidget();
    const qsizetype at = keyLoop_.indexOf(focused);
    // A panel being hidden hands the focus on out of itself, never to one of its own fields.
    if (at < 0 || !isVisible())
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = keyLoop_.size();
    // Going back adds count - step, which avoids a negative index: with 6 fields, back from 0
    // gives (0 + 5) % 6 = 5, and forward from 5 gives 6 % 6 = 0.
    for (qsizetype step = 1; step < count; ++step) {
        QWidget* candidate = keyLoop_[(at + (next ? step : count - step)) % count];
        // Skips fields that are in the loop but not on view, such as the plus button of every line
        // but the last.
        if (candidate && candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // With no other field able to take the focus it stays where it is; returning true keeps Tab
    // from leaving the panel.
    return true;
}

void EditViewController::fitHeight() {
    // Inner layouts first (split lines just added or shown), so that the outer one measures what will be
    // drawn now rather than what was laid out before.
    for (QLayout* inner : findChildren<QLayout*>()) {
        inner->invalidate();
        // The outer layout keeps the size a widget had; this makes it ask again.
        if (QWidget* owner = inner->parentWidget())
            owner->updateGeometry();
    }
    // There is no layout until buildFields() has made the grid.
    if (QLayout* grid = layout()) {
        grid->invalidate();
        grid->activate();
    }
    const int height = sizeHint().height();
    // The signal is sent for a real change of height alone, and after resize(), so a receiver that
    // reads the panel's height gets the new one.
    if (height != this->height()) {
        resize(width(), height);
        emit heightChanged();
    }
}

void EditViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    // A named colour that is not defined falls back to the palette, so the panel is painted either
    // way.
    const QColor background = TrendsDefines::colorWithName(QStringLiteral("ColorEditViewBackground"))
                                  .value_or(colors.color(QPalette::AlternateBase));
    const QColor border = TrendsDefines::colorWithName(QStringLiteral("ColorEditViewBorder"))
                              .value_or(colors.color(QPalette::Mid));
    painter.fillRect(rect(), background);
    painter.fillRect(QRect(0, 0, width(), 1), border);
    // The lowest pixel row is height() - 1: a panel 80 high has its bottom border at 79.
    painter.fillRect(QRect(0, height() - 1, width(), 1), border);
}
