#pragma once

#include <QAbstractTableModel>

class CSVSettingsController;

// The rows of a CSV file as the mapping view shows them: one column per file column, headed by the field
// placed on it (an empty title when none); texts of a column with no field, and of the first row while it
// is the header, are grey. Rows cannot be selected.
class CSVRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CSVRowsModel(CSVSettingsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text is greyed: its column holds no field, or it is in the header row.
    bool isGreyed(int row, int column) const;
    // A new file was given to the controller.
    void reload();

private:
    CSVSettingsController& controller_;
};
