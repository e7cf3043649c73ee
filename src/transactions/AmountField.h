#pragma once

#include "transactions/AmountFormatter.h"

#include <QLineEdit>

// A text field for typing an amount. Unless told otherwise it assumes an expense: taking the focus empty
// (or showing zero) it pre-types the minus sign, so the user types only the digits; a field whose amounts
// are positive by nature turns that off and then never turns what it shows into a minus sign. The sign
// changes only when a sign is typed or the minus is deleted: digits typed over a selection that holds the
// minus keep it. Text that is no amount in the user's locale is refused as it is typed. amountChanged is
// sent when editing ends (Return, Tab, leaving the field).
class AmountField : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountField(QWidget* parent = nullptr);

    bool shouldAssumeSign() const { return shouldAssumeSign_; }
    void setShouldAssumeSign(bool value) { shouldAssumeSign_ = value; }
    bool noCents() const { return noCents_; }
    void setNoCents(bool value);
    const AmountFormatter& formatter() const { return formatter_; }

    // Rounded to cents (whole units with noCents); zero when empty or holding only the sign.
    Decimal interpretedAmount() const;
    // Whether the field holds an amount (not empty, not only the sign).
    bool hasValue() const;
    // Shows the amount formatted, or nothing.
    void setAmount(const std::optional<Decimal>& amount);

signals:
    void amountChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finishEditing();

    AmountFormatter formatter_;
    bool shouldAssumeSign_ = true;
    bool noCents_ = false;
};
