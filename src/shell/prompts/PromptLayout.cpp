/*
 * Lays out a prompt window as an icon beside a column of heading, text and buttons, and interprets
 * its Return and Escape keys. addToColumn works only on a column from build, because it counts
 * back from the stretch and button row placed there.
 */
#include "shell/prompts/PromptLayout.h"

#include "widgets/NamedImages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 64;
}

// Plain format stops QLabel from detecting markup, so tags in a text are shown literally.
QLabel* PromptLayout::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout* PromptLayout::build(QWidget* window, const QString& title, const QString& text,
                                 const QList<QPushButton*>& buttons) {
    auto* outer = new QHBoxLayout(window);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(16);
    auto* icon = new QLabel(window);
    icon->setPixmap(NamedImages::applicationIcon().pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);

    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);
    QLabel* heading = plainLabel(title, window);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    column->addWidget(heading);
    if (!text.isEmpty())
        column->addWidget(plainLabel(text, window));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // The last button sits at the right edge and becomes the default, so the caller's order
    // matters.
    if (!buttons.isEmpty())
        buttons.last()->setDefault(true);
    column->addLayout(row);
    return column;
}

// With a text, build leaves four items, so the first added widget goes in at index 2 and the next
// at 3, keeping call order above the stretch.
void PromptLayout::addToColumn(QVBoxLayout* column, QWidget* widget) {
    // The stretch and the button row are always the column's last two items.
    column->insertWidget(column->count() - 2, widget);
}

bool PromptLayout::handleDialogKey(QWidget* window, QKeyEvent* event, const std::function<void()>& accept,
                                   const std::function<void()>& reject) {
    // Keypad Enter carries KeypadModifier, so that flag is masked out; with Shift or Control held
    // the key is left to the caller.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    auto* focused = qobject_cast<QPushButton*>(window->focusWidget());
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->click();
    else
        accept();
    return true;
}
