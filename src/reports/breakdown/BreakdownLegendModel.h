#pragma once

#include "reports/breakdown/PieController.h"

#include <QAbstractListModel>

// The legend: one row per entry of the shown side, largest first, with its swatch colour (the slice's
// colour, the grey of "Other" from the ninth row on), its name (a category with its emoji, a group in
// bold) and its amount in the home currency, green for income and red for expense.
class BreakdownLegendModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SwatchColorRole = Qt::UserRole + 1, AmountTextRole, AmountColorRole, IsGroupRole };

    explicit BreakdownLegendModel(QObject* parent = nullptr);

    void setPie(const PieController& pie);
    const BreakdownEntry& entryAt(int row) const { return entries_[row]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<BreakdownEntry> entries_;
    QList<QColor> swatches_;
};
