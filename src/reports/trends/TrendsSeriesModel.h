#pragma once

#include "reports/trends/TrendsSeriesKey.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class ObjectContext;

// The trends report's series: which can be charted, which are shown and in which colour, and their titles.
// It is the one list model of the series popover: one row per chartable item, in order Balance, Income,
// Expense, the "Categories" header row, then the categories by name (plain, case-sensitive comparison).
// Every row but the header is checkable; checked rows are the selection.
//
// The selection keeps its order (the order of the stored list, new series at the end): the legend's
// labels, the index a legend click sends, the chart's drawing order and the stored list all follow it.
// It is stored under "DLTrendsSelection" as a list of series texts after every change and flushed at
// once. First use (nothing stored) selects Balance; an empty stored list selects nothing. Stored keys
// that no longer name a category are dropped at the next reload, and the cleaned list stored back.
//
// Colours are palette names (TrendsDefines), so that they follow the light or dark appearance when drawn:
// Balance blue, Expense red, Income green; a category by its row modulo 5 in the list yellow, pink, teal,
// orange, purple. A category's colour thus moves when categories before it come, go or are renamed.
//
// Ticking a row with five or more series selected is refused (the row stays unticked). Titles and names
// are plain text. Reads the main context; writes nothing to the data model.
class TrendsSeriesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kMaxSelectionCount = 5;
    static inline const QString kSelectionDefaultsKey = QStringLiteral("DLTrendsSelection");

    enum Role {
        KeyRole = Qt::UserRole + 1, // the row's text ("balance", a cloudID, "CategoriesLabel")
        ColorNameRole,              // the series' palette name when selected, else empty
        ColorRole,                  // the same as a colour of the current appearance, else none
        IsHeaderRole,
    };

    struct SelectedSeries {
        TrendsSeriesKey key;
        QString colorName;
        bool operator==(const SelectedSeries& other) const = default;
    };

    explicit TrendsSeriesModel(ObjectContext& context, QObject* parent = nullptr);

    // Rebuilds the chartable items, then the selection from the stored list (which is stored back).
    void reload();
    void reloadAllItems();
    void initializeSelectedItems();
    void saveSelectedItems();

    const QStringList& allItems() const { return allItems_; }
    const QList<SelectedSeries>& selection() const { return selection_; }
    QList<TrendsSeriesKey> selectedKeys() const;
    bool isSelected(const TrendsSeriesKey& key) const;
    QString selectedColorName(const TrendsSeriesKey& key) const;

    // Adds the series at the end of the selection in colorForItem's colour, and stores the selection.
    // False (nothing changes) when it is selected already or kMaxSelectionCount series are.
    bool select(const TrendsSeriesKey& key);
    // Removes the series and stores the selection; false when it was not selected.
    bool deselect(const TrendsSeriesKey& key);

    QString colorForItem(const TrendsSeriesKey& key) const;
    static QStringList colors();
    // The fixed series, and a category that exists in the context.
    bool isValidItem(const TrendsSeriesKey& key) const;
    // "Balance", "Income", "Expense", or the category's name without its emoji; empty for a category that
    // is gone (the next reload drops it).
    QString titleForItem(const TrendsSeriesKey& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Qt::CheckStateRole ticks (select) or unticks (deselect) the row's series.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // The selection changed; with the series ticked or unticked in the popover, or removed otherwise.
    void seriesSelected(const TrendsSeriesKey& key);
    void seriesDeselected(const TrendsSeriesKey& key);

private:
    void rowChanged(const TrendsSeriesKey& key);

    ObjectContext& context_;
    QStringList allItems_;
    QList<SelectedSeries> selection_;
};
