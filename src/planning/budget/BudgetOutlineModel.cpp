/*
 * Presents a track result as a tree of at most two levels for the outline view. setResult() copies
 * the result in, index() packs a row's place into the index's internal id, and rowAt() unpacks it
 * to find the row that data() then answers from. The total takes top-level row 0, which shifts the
 * entries of "progress" down by one; index(), parent(), rowCount() and rowAt() must agree on that
 * shift. Notes are not part of the copy: they are looked up in the object context whenever asked
 * for.
 */
#include "planning/budget/BudgetOutlineModel.h"

#include "model/CategoryLimit.h"
#include "model/General.h"
#include "model/helpers/StringExtensions.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/BudgetNotesImage.h"
#include "platform/data/ObjectContext.h"
#include "widgets/TrendsDefines.h"

#include <QFont>

namespace {
// Top-level rows carry 0; a group's members carry their group's top-level row plus one.
constexpr quintptr kTopLevel = 0;
} // namespace

BudgetOutlineModel::BudgetOutlineModel(ObjectContext& context, QObject* parent)
    : QAbstractItemModel(parent), context_(context) {}

void BudgetOutlineModel::setResult(const BudgetTrackResult& result) {
    // The reset makes views drop their indexes. Pointers handed out by rowAt() point into the old
    // rows and must not be kept across this call.
    beginResetModel();
    result_ = result;
    endResetModel();
}

void BudgetOutlineModel::setActualTitle(const QString& title) {
    // An unchanged title sends no signal, so callers may set it on every update.
    if (title == actualTitle_)
        return;
    actualTitle_ = title;
    emit headerDataChanged(Qt::Horizontal, ActualColumn, ActualColumn);
}

const BudgetTrackRow* BudgetOutlineModel::rowAt(const QModelIndex& index) const {
    // An index of another model, such as a proxy's, is refused, since its internal id would mean
    // something else here.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalId() == kTopLevel) {
        if (index.row() == 0)
            return &result_.total;
        // Row 1 is progress[0], because the total holds row 0. A row past the end gives null.
        return index.row() - 1 < result_.progress.size() ? &result_.progress[index.row() - 1] : nullptr;
    }
    // One is taken off for the offset in the id and one for the total row. The group progress[2]
    // is top-level row 3, its members carry id 4, and 4 - 2 leads back to 2.
    const qsizetype group = qsizetype(index.internalId()) - 2;
    if (group < 0 || group >= result_.progress.size())
        return nullptr;
    const QList<BudgetTrackRow>& members = result_.progress[group].categories;
    return index.row() < members.size() ? &members[index.row()] : nullptr;
}

QColor BudgetOutlineModel::limitColor(const BudgetTrackRow& row) {
    // The flag is tested along with zero, so a "Not Budgeted" row stays grey even if its limit has
    // an amount.
    if (row.isNotBudgeted || row.limit.isZero())
        return QColor(0x9b, 0x9b, 0x9b);
    return row.limit.isIncome_dl() ? TrendsDefines::amountGreen() : TrendsDefines::red();
}

QModelIndex BudgetOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex() checks against rowCount() and columnCount(), so nothing below is reached for a
    // parent without children.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    // Only top-level rows have children; a member's id names its group's top-level row (plus one).
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex BudgetOutlineModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    // This undoes the offset made in index(): id 4 gives top-level row 3. The parent is always in
    // column 0, the only column that has children.
    return createIndex(int(child.internalId()) - 1, 0, kTopLevel);
}

int BudgetOutlineModel::rowCount(const QModelIndex& parent) const {
    // The total is counted even when "progress" is empty, so the top level has at least one row.
    if (!parent.isValid())
        return int(result_.progress.size()) + 1;
    // Members carry a nonzero id and therefore have no children, which ends the tree at the second
    // level.
    if (parent.column() != 0 || parent.internalId() != kTopLevel)
        return 0;
    const BudgetTrackRow* row = rowAt(parent);
    return row && row->isGroup() ? int(row->categories.size()) : 0;
}

int BudgetOutlineModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

bool BudgetOutlineModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant BudgetOutlineModel::data(const QModelIndex& index, int role) const {
    const BudgetTrackRow* row = rowAt(index);
    if (row == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == CategoryColumn)
            return row->name;
        if (index.column() == LimitColumn)
            return BudgetController::wholeUnits(row->limit);
        // Signed as the limit beside it: spending is negative.
        if (index.column() == ActualColumn)
            return General::formatterForHomeCurrency().stringFromNumber(row->actual);
        return {};
    case Qt::DecorationRole:
        if (index.column() == FlagColumn && data(index, HasNotesRole).toBool())
            return BudgetNotesImage::image();
        return {};
    case Qt::ToolTipRole:
        if (index.column() == FlagColumn && data(index, HasNotesRole).toBool())
            return CategoryLimit::findByID(row->limitID, context_)->notes();
        return {};
    case Qt::FontRole:
        if (row->type == BudgetTrackRow::Type::Total && index.column() == CategoryColumn) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (index.column() == LimitColumn)
            return limitColor(*row);
        return {};
    case Qt::TextAlignmentRole:
        // The flags are combined into a plain int because the variant carries the alignment as a
        // number.
        if (index.column() == LimitColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case LimitRole:
        return QVariant::fromValue(row->limit);
    case ActualRole:
        return QVariant::fromValue(row->actual);
    case TypeRole:
        return int(row->type);
    case IsNotBudgetedRole:
        return row->isNotBudgeted;
    case HasNotesRole: {
        // Totals and groups leave here, before their limit identifier is looked up.
        if (!row->isCategory())
            return false;
        const CategoryLimit* limit = CategoryLimit::findByID(row->limitID, context_);
        // The limit may have been deleted since the rows were copied, so its current state is
        // checked on each request.
        return limit && !limit->isDeleted() && isPresent_dl(limit->notes());
    }
    case RowKeyRole:
        return row->key();
    case LimitIDRole:
        return QVariant::fromValue(row->limitID);
    default:
        return {};
    }
}

QVariant BudgetOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // The heading is aligned like the amounts below it.
    if (role == Qt::TextAlignmentRole && section == LimitColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CategoryColumn:
        return QStringLiteral("Category");
    case LimitColumn:
        return QStringLiteral("Limit");
    case ActualColumn:
        return actualTitle_;
    default:
        return QString();
    }
}

Qt::ItemFlags BudgetOutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
