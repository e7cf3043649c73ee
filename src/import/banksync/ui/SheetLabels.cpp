/*
 * Builds titles and explanations as plain-text labels, with makeTitle() holding the title style
 * for new and existing labels alike.
 */
#include "import/banksync/ui/SheetLabels.h"

#include <QLabel>

QLabel* SheetLabels::title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    makeTitle(label);
    return label;
}

QLabel* SheetLabels::explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void SheetLabels::makeTitle(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    // Relative to the current size: 10 points become 12, and a second call would give 14.4.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    label->setFont(bold);
}
