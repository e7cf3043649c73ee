#pragma once

#include "platform/foundation/Decimal.h"

#include <QWidget>

#include <optional>

class CategoryDL;
class CategoryField;
class CurrencyField;
class EditViewController;
class ObjectContext;
class QToolButton;

// One split line of the inline editor: a category, an amount, and buttons to add a line after the last and
// to remove this one. A line whose amount the user has not changed takes up what the lines lack.
class SplitRowController : public QWidget {
    Q_OBJECT
public:
    SplitRowController(EditViewController& editor, ObjectContext& context, CategoryDL* category,
                       const QString& currencyCode, QWidget* parent = nullptr);
    ~SplitRowController() override;

    CategoryDL* category() const { return category_; }
    // The shown amount; zero when there is none.
    Decimal amount() const { return currentAmount_.value_or(Decimal()); }
    void setAmount(const std::optional<Decimal>& amount);
    bool amountChangedByUser() const { return amountChangedByUser_; }
    void setAmountChangedByUser(bool value) { amountChangedByUser_ = value; }
    void showPlusButton(bool shown);

    CategoryField* categoryField() const { return categoryField_; }
    CurrencyField* currencyField() const { return currencyField_; }
    QToolButton* plusButton() const { return plusButton_; }
    QToolButton* minusButton() const { return minusButton_; }

private:
    void amountChanged();

    EditViewController& editor_;
    CategoryField* categoryField_;
    CurrencyField* currencyField_;
    QToolButton* plusButton_;
    QToolButton* minusButton_;
    CategoryDL* category_ = nullptr;
    std::optional<Decimal> currentAmount_;
    bool amountChangedByUser_ = false;
};
