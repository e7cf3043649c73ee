/*
 * Stacks rows in a vertical layout, inserting new ones before the final stretch that takes up the
 * leftover height.
 */
#include "shell/controls/RowsContainer.h"

#include <QVBoxLayout>

RowsContainer::RowsContainer(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch(1);
}

void RowsContainer::addRow(QWidget* row) {
    rows_->insertWidget(rows_->count() - 1, row);
}
