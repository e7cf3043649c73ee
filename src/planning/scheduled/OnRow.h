#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

// One custom-day row of the scheduled item editor: "On:" (or "And On:"), the day it picks, and buttons
// that remove it and add a row after it. The day is the selected entry's value: for a monthly item the
// day of the month, 1 to 31, or -1 for the last day; for a weekly item the weekday, 1 (Sunday) to 7
// (Saturday), titled in the user's language.
class OnRow : public QWidget {
    Q_OBJECT
public:
    OnRow(const QString& repeatType, int labelWidth, QWidget* parent = nullptr);

    QString repeatType() const { return repeatType_; }
    int value() const;
    // Selects the entry of that value; false (and nothing selected changes) when there is none.
    bool selectValue(int value);

    QLabel* label() const { return label_; }
    QComboBox* popup() const { return popup_; }
    QToolButton* removeButton() const { return remove_; }
    QToolButton* addButton() const { return add_; }

    // "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", ..., "21st", "22nd", "23rd", ..., "31st".
    static QString ordinalNumber(long n);
    static void loadMonthlyItemsIntoPopUp(QComboBox* popup);
    static void loadWeeklyItemsIntoPopUp(QComboBox* popup);

signals:
    void removeClicked(OnRow* row);
    void addClicked(OnRow* row);

private:
    QString repeatType_;
    QLabel* label_;
    QComboBox* popup_;
    QToolButton* remove_;
    QToolButton* add_;
};
