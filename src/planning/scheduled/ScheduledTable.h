#pragma once

#include <QTableView>

// The table of the scheduled screen: rows of items under group headings, no grid (the rows draw their own
// separators), whole rows selected. Return asks to edit the selected item and Space to pay it; a
// double-click on an item row asks to edit it.
class ScheduledTable : public QTableView {
    Q_OBJECT
public:
    explicit ScheduledTable(QWidget* parent = nullptr);

signals:
    void editRequested();
    void payRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
