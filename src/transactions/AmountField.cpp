#include "transactions/AmountField.h"

#include "transactions/AmountEntry.h"

#include <QFocusEvent>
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
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setShouldAssumeSign(true);
    connect(this, &QLineEdit::editingFinished, this, &AmountField::finishEditing);
}

void AmountField::setShouldAssumeSign(bool value) {
    shouldAssumeSign_ = value;
    formatter_.setAssumesNegative(value);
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

void AmountField::finishEditing() {
    const AmountFormatter::Reading reading = formatter_.read(text());
    if (reading.kind == AmountFormatter::Reading::Kind::Value)
        setText(formatter_.stringForValue(interpretedAmount()));
    else if (reading.kind == AmountFormatter::Reading::Kind::Empty && !hasFocus())
        clear();
    emit amountChanged();
}
