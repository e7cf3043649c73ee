#pragma once

#include <QString>
#include <QWidget>

class AmountField;
class QLabel;

// An AmountField with its currency's symbol drawn before or after it, where the home currency's format
// places the symbol (before when that format begins with the currency sign).
class CurrencyField : public QWidget {
    Q_OBJECT
public:
    explicit CurrencyField(QWidget* parent = nullptr);

    AmountField* amountField() const { return amountField_; }
    QString currencyCode() const { return currencyCode_; }
    void setCurrencyCode(const QString& code);
    // Whether a format puts the symbol first ("^¤").
    static bool symbolGoesFirst(const QString& format);

private:
    void layOut();

    AmountField* amountField_;
    QLabel* symbol_;
    QString currencyCode_;
};
