#pragma once

#include "planning/scheduled/ScheduledTableModel.h"

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ObjectContext;
class QWidget;
class ScheduledItem;

// The scheduled screen's state and its calls into the data model: the grouped rows, the status bar's
// summary (monthly expense or monthly net of the repeating items, in the home currency) and count, and
// the skip and delete commands with their confirmations. Saves go through the save handler (the central
// save); each change posts "RefreshAllViews" with the controller as sender. No widgets: the screen shows
// what `refreshed` announces.
class ScheduledController : public QObject {
    Q_OBJECT
public:
    explicit ScheduledController(ObjectContext& context, QObject* parent = nullptr);

    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }
    ObjectContext& context() const { return context_; }
    ScheduledTableModel* model() { return &model_; }
    const ScheduledTableModel* model() const { return &model_; }

    // Reads the scheduled items again and announces it.
    void refreshView();

    // ---- Status bar
    // 1 "Monthly Expense: ", 2 "Monthly Net: ", 3 "Annual Expense: ", any other "Annual Net: ".
    qint64 summaryMode() const { return summaryMode_; }
    static QString summaryLabelForMode(qint64 mode);
    QString summaryLabel() const { return summaryLabelForMode(summaryMode_); }
    // The sum in the home currency, each item converted before it is added.
    Decimal summaryValue() const;
    // The value in the home currency with at most two decimals.
    QString summaryValueText() const;
    // "1 scheduled transaction", "%lu scheduled transactions".
    QString countText() const;
    // Alternates between the monthly expense and the monthly net.
    void statusFieldClicked();

    bool hasItems() const;
    // Why a new item cannot be made now (there is no account to pay from), or nothing.
    std::optional<QString> refusalToAdd() const;

    // ---- Commands, each confirmed in an alert on the window first
    // Skips the item's occurrence after "Skip": a repeating item moves on, a last one is deleted.
    bool skip(ScheduledItem* item, QWidget* window);
    // Deletes the items after "Delete"; saves and reloads whatever the answer.
    bool deleteItems(const QList<ScheduledItem*>& items, QWidget* window);

signals:
    void refreshed();
    void statusChanged();

private:
    void afterChange();
    void save();

    ObjectContext& context_;
    ScheduledTableModel model_;
    std::function<void()> save_;
    qint64 summaryMode_ = 1;
};
