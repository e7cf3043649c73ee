/*
 * Sets up a read-only table view without grid or frame and turns two unmodified keys into signals,
 * leaving the editing and paying themselves to the receivers.
 */
#include "planning/scheduled/ScheduledTable.h"

#include <QHeaderView>
#include <QKeyEvent>

ScheduledTable::ScheduledTable(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("scheduledTable"));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setMouseTracking(true);
    verticalHeader()->hide();
    // In Fixed mode the user cannot drag row borders; heights change through code alone.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Handled keys return before the base class sees them, so Space does not also act on the
// selection. Anything else, including Return or Space with Shift or Ctrl, keeps QTableView's
// behaviour.
void ScheduledTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        emit editRequested();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit payRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}
