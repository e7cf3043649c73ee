/*
 * Lays out checkable buttons in an exclusive group whose ids are the segment indices, so the group
 * both finds a segment's button and holds the selection.
 */
#include "widgets/SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(int segmentCount, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (int segment = 0; segment < segmentCount; ++segment) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(button);
        group_->addButton(button, segment);
    }
    if (segmentCount > 0)
        group_->button(0)->setChecked(true);
    // idClicked comes from clicks, not from setChecked(), so setSelectedSegment() changes the
    // selection without emitting selectionChanged.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::selectionChanged);
}

void SegmentedControl::setLabel(int segment, const QString& label) {
    if (QAbstractButton* button = group_->button(segment)) {
        QString text = label;
        // A single ampersand in button text marks a shortcut letter, so "R&D" is stored as "R&&D";
        // label() undoes the doubling.
        button->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
}

QString SegmentedControl::label(int segment) const {
    QAbstractButton* button = group_->button(segment);
    return button ? button->text().replace(QStringLiteral("&&"), QStringLiteral("&")) : QString();
}

int SegmentedControl::selectedSegment() const {
    // Gives -1 when the control was made without segments.
    return group_->checkedId();
}

void SegmentedControl::setSelectedSegment(int segment) {
    if (QAbstractButton* button = group_->button(segment))
        button->setChecked(true);
}
