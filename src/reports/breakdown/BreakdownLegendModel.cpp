/*
 * Holds a copy of the pie's entries and row colours and serves them to the legend by role. The
 * copy is a snapshot, so setPie has to be called again whenever the pie changes.
 */
#include "reports/breakdown/BreakdownLegendModel.h"

#include "model/General.h"
#include "widgets/TrendsDefines.h"

#include <QFont>

BreakdownLegendModel::BreakdownLegendModel(QObject* parent) : QAbstractListModel(parent) {}

void BreakdownLegendModel::setPie(const PieController& pie) {
    beginResetModel();
    entries_ = pie.entries();
    // Both lists are rebuilt inside the reset, one colour per entry, because data uses the same
    // row number for each.
    swatches_.clear();
    for (int row = 0; row < entries_.size(); ++row)
        swatches_.append(pie.colorForRow(row));
    endResetModel();
}

int BreakdownLegendModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant BreakdownLegendModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const BreakdownEntry& entry = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry.nameWithEmoji;
    // BreakdownLegendDelegate takes the weight from IsGroupRole instead, so a change of weight has
    // to be made in both places.
    case Qt::FontRole: {
        QFont font;
        font.setWeight(entry.isGroup ? QFont::DemiBold : QFont::Normal);
        return font;
    }
    case SwatchColorRole:
        return swatches_[index.row()];
    case AmountTextRole:
        return General::formatterForHomeCurrency().stringFromNumber(entry.amount);
    case AmountColorRole:
        return entry.amount.isIncome_dl() ? TrendsDefines::amountGreen() : TrendsDefines::red();
    case IsGroupRole:
        return entry.isGroup;
    default:
        return {};
    }
}
