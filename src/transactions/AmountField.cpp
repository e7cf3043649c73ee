#include "transactions/AmountField.h"

#include "transactions/AmountEntry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace {
// Accepts what could still become an amount while it is typed; the formatter decides when editing ends.
class AmountValidator : public QValidator {
public:
    AmountValidator(const AmountField* field) : QValidator(const_cast<AmountField*>(field)), field_(field) {}
    State validate(QString& input, int&) const override {
        const AmountFormatter::Reading reading = field_->formatter().read(input);
        if (reading.isValid())
            return Acceptable;
        // A group being typed ("1,23" on the way to "1,234") is not yet an amount.
        const AmountFormatter::Reading withDigit = field_->formatter().read(input + QLatin1Char('0'));
        const AmountFormatter::Reading withTwo = field_->formatter().read(input + QStringLiteral("00"));
        return withDigit.isValid() || withTwo.isValid() ? Intermediate : Invalid;
    }

private:
    const AmountField* field_;
};
} // namespace

AmountField::AmountField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new AmountValidator(this));
    // Right whatever the text's own direction: an amount in Arabic-Indic digits begins with a letter mark
    // that would otherwise turn the field's alignment to the left, away from its column.
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, &AmountField::finishEditing);
}

void AmountField::setNoCents(bool value) {
    noCents_ = value;
    formatter_.setFractionDigits(value ? 0 : 2);
}

Decimal AmountField::interpretedAmount() const {
    return AmountEntry::interpretedAmount(text(), noCents_, formatter_).value_or(Decimal());
}

bool AmountField::hasValue() const {
    return formatter_.read(text()).kind == AmountFormatter::Reading::Kind::Value;
}

void AmountField::setAmount(const std::optional<Decimal>& amount) {
    setText(formatter_.stringForValue(amount));
}

void AmountField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const AmountEntry::FocusEdit edit = AmountEntry::onFocus(text(), shouldAssumeSign_, formatter_);
    if (edit.text != text())
        setText(edit.text);
    const auto apply = [this, edit] {
        if (edit.selectionLength > 0)
            setSelection(edit.selectionStart, edit.selectionLength);
        else
            setCursorPosition(edit.selectionStart);
    };
    apply();
    // A click that gave the focus places the cursor after this; the selection is made again after it.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this, apply] {
            if (hasFocus() && !hasSelectedText())
                apply();
        });
}

void AmountField::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plus = typed == QLatin1String("+");
    if ((plus || typed == QLatin1String("-") || formatter_.beginsWithMinus(typed)) && !isReadOnly()) {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int length = hasSelectedText() ? int(selectedText().size()) : 0;
        const AmountEntry::FocusEdit edit =
            AmountEntry::onSignTyped(text(), start, length, !plus, formatter_);
        if (!validator() || [&] {
                QString candidate = edit.text;
                int at = edit.selectionStart;
                return validator()->validate(candidate, at) != QValidator::Invalid;
            }()) {
            // As one edit, so that undo takes it back and textEdited is sent as for any typing.
            selectAll();
            insert(edit.text);
            setCursorPosition(edit.selectionStart);
        }
        event->accept();
        return;
    }
    // Digits typed over a selection that holds the minus sign replace the digits only: an expense stays
    // an expense however the person selected what they type over.
    if (!typed.isEmpty() && typed.at(0).isPrint() && hasSelectedText() && !isReadOnly()) {
        const AmountEntry::FocusEdit kept =
            AmountEntry::selectionForTyping(text(), selectionStart(), int(selectedText().size()), formatter_);
        if (kept.selectionLength > 0)
            setSelection(kept.selectionStart, kept.selectionLength);
        else
            setCursorPosition(kept.selectionStart);
    }
    QLineEdit::keyPressEvent(event);
}

void AmountField::finishEditing() {
    const AmountFormatter::Reading reading = formatter_.read(text());
    if (reading.kind == AmountFormatter::Reading::Kind::Value)
        setText(formatter_.stringForValue(interpretedAmount()));
    else if (reading.kind == AmountFormatter::Reading::Kind::Empty && !hasFocus())
        clear();
    emit amountChanged();
}
