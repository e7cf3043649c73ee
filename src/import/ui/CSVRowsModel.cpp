/*
 * Serves the controller's rows to a table view without keeping a copy: counts, texts and titles
 * are read from the controller at each call. A change of mapping is announced as a repaint, while
 * a new file needs reload(), since its rows and columns may differ in number.
 */
#include "import/ui/CSVRowsModel.h"

#include "import/ui/CSVSettingsController.h"

#include <QGuiApplication>
#include <QPalette>

CSVRowsModel::CSVRowsModel(CSVSettingsController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // A mapping change alters colors and titles but no cell text, hence the single role. The
    // guards matter for an empty file, where the last index would be -1.
    connect(&controller_, &CSVSettingsController::changed, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

void CSVRowsModel::reload() {
    beginResetModel();
    endResetModel();
}

// A table has no child rows, so a valid parent gives 0.
int CSVRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.rows().size());
}

int CSVRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : controller_.columnCount();
}

bool CSVRowsModel::isGreyed(int row, int column) const {
    return !controller_.fieldMappedToColumnIndex(column) || (row == 0 && controller_.hasHeader());
}

QVariant CSVRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // A row shorter than the widest one yields an empty text here, because value() tolerates a
    // missing column.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return controller_.rows().at(index.row()).value(index.column());
    if (role == Qt::ForegroundRole)
        return QGuiApplication::palette().color(
            isGreyed(index.row(), index.column()) ? QPalette::Disabled : QPalette::Active, QPalette::Text);
    return {};
}

// Row headers and sections out of range fall back to Qt's own numbering.
QVariant CSVRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        const std::optional<QString> field = controller_.fieldMappedToColumnIndex(section);
        return field ? CSVSettingsController::titleForField(*field) : QString();
    }
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Click to choose what this column holds");
    return {};
}

// Without the selectable flag a cell can still become current, which keyboard use relies on.
Qt::ItemFlags CSVRowsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
