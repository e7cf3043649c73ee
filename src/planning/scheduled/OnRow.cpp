/*
 * Builds one row of label, day popup and two buttons, and fills the popup by repeat type. Each
 * popup entry carries its number as item data, and value() and selectValue() work on that data,
 * never on titles or positions. The buttons change nothing themselves: they emit a signal that
 * carries the row, and adding or removing is up to whoever is connected.
 */
#include "planning/scheduled/OnRow.h"

#include "model/helpers/RepeatSchedule.h"
#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/Date.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

OnRow::OnRow(const QString& repeatType, int labelWidth, QWidget* parent)
    : QWidget(parent), repeatType_(repeatType) {
    setObjectName(QStringLiteral("onRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(QStringLiteral("On:"), this);
    label_->setObjectName(QStringLiteral("onRowLabel"));
    label_->setFixedWidth(labelWidth);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    popup_ = new QComboBox(this);
    popup_->setObjectName(QStringLiteral("onRowPopup"));
    // Any repeat type other than week gets the monthly entries.
    if (repeatType == RepeatSchedule::week)
        loadWeeklyItemsIntoPopUp(popup_);
    else
        loadMonthlyItemsIntoPopUp(popup_);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("onRowRemove"));
    remove_->setText(QStringLiteral("\u2212"));
    remove_->setToolTip(QStringLiteral("Remove this day"));
    add_ = new QToolButton(this);
    add_->setObjectName(QStringLiteral("onRowAdd"));
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(QStringLiteral("Add a day"));
    layout->addWidget(label_);
    layout->addWidget(popup_);
    layout->addWidget(remove_);
    layout->addWidget(add_);
    layout->addStretch(1);
    // The row passes itself along so that one receiver can serve several rows and know which was
    // clicked.
    connect(remove_, &QToolButton::clicked, this, [this] { emit removeClicked(this); });
    connect(add_, &QToolButton::clicked, this, [this] { emit addClicked(this); });
}

int OnRow::value() const {
    // With nothing selected the data is an invalid variant, which reads as 0, a value no entry
    // has.
    return popup_->currentData().toInt();
}

bool OnRow::selectValue(int value) {
    const int index = popup_->findData(value);
    if (index < 0)
        return false;
    popup_->setCurrentIndex(index);
    return true;
}

QString OnRow::ordinalNumber(long n) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, so they are caught before the last
    // digit is looked at: 12 gives "12th", while 22 falls through to 22 % 10 = 2 and gives "22nd".
    if (n % 100 == 11 || n % 100 == 12 || n % 100 == 13)
        return QStringLiteral("%1th").arg(n);
    switch (n % 10) {
    case 1:
        return QStringLiteral("%1st").arg(n);
    case 2:
        return QStringLiteral("%1nd").arg(n);
    case 3:
        return QStringLiteral("%1rd").arg(n);
    default:
        return QStringLiteral("%1th").arg(n);
    }
}

void OnRow::loadMonthlyItemsIntoPopUp(QComboBox* popup) {
    popup->clear();
    popup->addItem(QStringLiteral("last day"), -1);
    // The separator takes up an index of its own, so day 1 sits at index 2 and day 31 at index 32.
    // Find entries by their data, not by position.
    popup->insertSeparator(popup->count());
    for (int day = 1; day <= 31; ++day)
        popup->addItem(QStringLiteral("%1 day").arg(ordinalNumber(day)), day);
}

void OnRow::loadWeeklyItemsIntoPopUp(QComboBox* popup) {
    popup->clear();
    DLDateFormatter formatter;
    // Only the weekday name is printed, so any week starting on a Sunday would do: weekday 1 gives
    // 2 + 1 = 3 April, weekday 7 gives 9 April.
    formatter.setDateFormat(QStringLiteral("EEEE"));
    // 3 to 9 April 2011 run from Sunday to Saturday.
    for (int weekday = 1; weekday <= 7; ++weekday)
        popup->addItem(formatter.stringFromDate(Date::dateWithYear_DL(2011, 4, 2 + weekday)), weekday);
}
