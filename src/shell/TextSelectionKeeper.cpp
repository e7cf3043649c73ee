#include "shell/TextSelectionKeeper.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

TextSelectionKeeper::TextSelectionKeeper(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool TextSelectionKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusOut || type == QEvent::FocusIn) &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason && watched->isWidgetType()) {
        auto* field = static_cast<QWidget*>(watched);
        if (type == QEvent::FocusOut)
            remember(field);
        else if (field == field_)
            restore(field);
        // The menu bar itself takes the focus with the same reason; any other widget ends the watch.
        if (type == QEvent::FocusIn && !qobject_cast<QMenuBar*>(field))
            field_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void TextSelectionKeeper::remember(QWidget* field) {
    // The menu bar loses the focus with the same reason as it hands it back: the field stays noted.
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        cursor_ = line->cursorPosition();
        text_ = line->text();
        anchor_ = !line->hasSelectedText()            ? cursor_
                  : line->selectionStart() == cursor_ ? line->selectionEnd()
                                                      : line->selectionStart();
        field_ = field;
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        textCursor_ = rich->textCursor();
        field_ = field;
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        textCursor_ = plain->textCursor();
        field_ = field;
    }
}

QWidget* TextSelectionKeeper::fieldUnderMenuBar() {
    if (field_ && qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
        restore(field_);
        return field_;
    }
    return nullptr;
}

void TextSelectionKeeper::restore(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (line->text() != text_)
            return; // changed meanwhile (a command of the menu ran on it): nothing to put back
        line->setSelection(anchor_, cursor_ - anchor_);
        if (anchor_ == cursor_)
            line->setCursorPosition(cursor_);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        rich->setTextCursor(textCursor_);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setTextCursor(textCursor_);
    }
}
