/*
 * Offers a completion on each edit by writing it into the field, and remembers it in
 * currentCompletion_ until editing ends. Key presses reach the event filter before the field
 * handles them, so a delete key is already noted when edited() runs for the resulting change.
 * Return on an offer and the field's own end of editing both finish in editingEnded().
 */
#include "transactions/PayeeCompleter.h"

#include "model/Transaction.h"

#include <QKeyEvent>
#include <QLineEdit>

PayeeCompleter::PayeeCompleter(QLineEdit* field, ObjectContext& context)
    : QObject(field), field_(field), context_(context) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, &PayeeCompleter::edited);
    connect(field, &QLineEdit::editingFinished, this, &PayeeCompleter::editingEnded);
}

void PayeeCompleter::reset() {
    userPressedDelete_ = false;
    currentCompletion_.clear();
}

bool PayeeCompleter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            userPressedDelete_ = true;
        // Return on an offered completion takes it, and only that: the next Return is the window's.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isOffering()) {
            editingEnded();
            field_->end(false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Moving the cursor drops the selection and so the offer, but editingEnded() can still accept the
// text.
bool PayeeCompleter::isOffering() const {
    return !currentCompletion_.isEmpty() && field_->hasSelectedText() &&
           field_->selectionEnd() == field_->text().size() &&
           field_->text().size() > field_->selectionStart() &&
           field_->text().compare(currentCompletion_, Qt::CaseInsensitive) == 0;
}

void PayeeCompleter::edited(const QString& typed) {
    if (std::exchange(userPressedDelete_, false)) {
        currentCompletion_.clear();
        return;
    }
    const QStringList candidates =
        typed.isEmpty() ? QStringList() : Transaction::payeesMatchingOSX(typed, context_);
    if (candidates.isEmpty()) {
        currentCompletion_.clear();
        return;
    }
    currentCompletion_ = candidates.first();
    if (currentCompletion_.size() > typed.size()) {
        const QString rest = currentCompletion_.mid(typed.size());
        // Typing "ba" with "Bakery" found gives "bakery" with 4 characters selected from position
        // 2. setText() does not emit textEdited, so this does not call edited() again.
        field_->setText(typed + rest);
        field_->setSelection(int(typed.size()), int(rest.size()));
    }
}

void PayeeCompleter::editingEnded() {
    // Cleared before the signal, so a second end of editing, as when focus leaves after Return,
    // announces nothing.
    const QString completion = std::exchange(currentCompletion_, QString());
    userPressedDelete_ = false;
    if (completion.isEmpty() || field_->text().compare(completion, Qt::CaseInsensitive) != 0)
        return;
    field_->setText(completion);
    emit completionAccepted(completion);
}
