/*
 * Flattens the grouped list of scheduled items into rows of ready-made text, flags and heights,
 * and answers a view's questions from them. reload() builds a complete new list, using rowFor()
 * for the items, and compares it with the held one to decide between a model reset and a plain
 * change notice. data(), flags() and rowOf() then read rows_, the one state they share, so a
 * changed item shows its new values after the next reload().
 */
#include "planning/scheduled/ScheduledTableModel.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/General.h"
#include "model/ScheduledItem.h"
#include "model/helpers/StringExtensions.h"
#include "planning/scheduled/DueDateDescription.h"
#include "planning/scheduled/ScheduledImages.h"

#include <QIcon>
#include <QSize>

ScheduledTableModel::ScheduledTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ScheduledTableModel::groupTitle(const QString& stateKey) {
    if (stateKey == ScheduledItem::DLScheduledItemStateDue)
        return QStringLiteral("Due Now");
    if (stateKey == ScheduledItem::DLScheduledItemStateWithin7Days)
        return QStringLiteral("Within 7 Days");
    if (stateKey == ScheduledItem::DLScheduledItemStateWithin30Days)
        return QStringLiteral("Within 30 Days");
    return QStringLiteral("Later");
}

// Copies values out of the item and keeps its identifier instead of a pointer, so the row does not
// depend on the item's lifetime.
ScheduledTableModel::Row ScheduledTableModel::rowFor(const ScheduledItem& item) {
    Row row;
    row.id = item.objectID();
    const Date due = item.nextDueDate();
    row.dueText = DueDateDescription::of(due).text(due);
    row.isRed = item.shouldColorRed();
    row.repeatText = item.repeats() ? item.repeatDescription() : QString();
    row.title = item.title();
    row.notes = item.notes();
    row.category = item.category() ? item.category()->name() : QString();
    const Account* account = item.account();
    // An item without an account is formatted in the home currency, so the amount still gets a
    // currency format.
    row.amountText =
        General::formatterForCurrency(account ? account->currencyCode() : General::homeCurrencyCode())
            .stringFromNumber(item.amount());
    // A deposit is recognised before a transfer: a transfer is stored as zero or less.
    row.kind = item.isDeposit() ? Kind::Deposit : item.isTransfer() ? Kind::Transfer : Kind::Payment;
    // Red wins over repeating: a red monthly item gets "FlagDue", while its repeat text stays
    // filled.
    row.flag = row.isRed        ? QStringLiteral("FlagDue")
               : item.repeats() ? QStringLiteral("FlagRecurring")
                                : QString();
    // Either a note or a repeat needs room for a second line: a repeating item without notes is 52
    // high, a one-off without notes 37.
    row.height = isPresent_dl(row.notes) || item.repeats() ? kTallRowHeight : kShortRowHeight;
    return row;
}

// The new list is finished before the model changes, so views go on seeing the old rows until a
// notice is sent.
void ScheduledTableModel::reload(ObjectContext& context) {
    QList<Row> fresh;
    for (const ScheduledItem::GroupEntry& entry : ScheduledItem::groupedItemsInContext(context)) {
        if (const QString* key = std::get_if<QString>(&entry)) {
            Row group;
            group.isGroup = true;
            group.stateKey = *key;
            group.height = kGroupRowHeight;
            fresh.append(group);
        } else {
            fresh.append(rowFor(*std::get<ScheduledItem*>(entry)));
        }
    }
    // Comparing the sizes first also keeps rows_[row] in range, as the loop does not start when
    // they differ. State key and identifier are compared for both kinds of row; the one a row does
    // not use keeps its default. If only an amount changed, the rows count as the same; if an item
    // moved from second to first place, they do not.
    bool sameRows = fresh.size() == rows_.size();
    for (qsizetype row = 0; sameRows && row < fresh.size(); ++row)
        sameRows = fresh[row].isGroup == rows_[row].isGroup && fresh[row].stateKey == rows_[row].stateKey &&
                   fresh[row].id == rows_[row].id;
    if (!sameRows) {
        // The rows must be swapped between these two calls, because views drop their indexes, and
        // with them the selection, on a reset.
        beginResetModel();
        rows_ = std::move(fresh);
        endResetModel();
        return;
    }
    // Position and identity are unchanged here, so existing indexes stay valid and a selection
    // survives. With no rows the last index would be row -1, hence the check for an empty list.
    rows_ = std::move(fresh);
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int ScheduledTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children, as Qt expects of a flat table; the same holds for
    // columnCount().
    return parent.isValid() ? 0 : int(rows_.size());
}

int ScheduledTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Group rows are skipped because their identifier is just the default value and must not match a
// lookup.
int ScheduledTableModel::rowOf(const ObjectID& id) const {
    for (qsizetype row = 0; row < rows_.size(); ++row)
        if (!rows_[row].isGroup && rows_[row].id == id)
            return int(row);
    return -1;
}

QVariant ScheduledTableModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid, out-of-range and child indexes, so the lookup in rows_ below stays within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    const int column = index.column();
    // This role and the size hint are answered before the group check, since both kinds of row
    // need them.
    if (role == IsGroupRowRole)
        return row.isGroup;
    // Just the height carries meaning; the width is left at -1, and ScheduledTitleCell::sizeHint()
    // works out its own.
    if (role == Qt::SizeHintRole)
        return QSize(-1, row.height);
    // A group row has text in its first column and nothing for the remaining roles, which keeps
    // its default Kind and flag from being taken for an item's.
    if (row.isGroup) {
        if (role == Qt::DisplayRole && column == FlagColumn)
            return groupTitle(row.stateKey);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case DueDateColumn:
            return row.dueText;
        case TitleColumn:
            // A null title is turned into an empty, non-null string.
            return row.title.isNull() ? QString(QLatin1String("")) : row.title;
        case CategoryColumn:
            return row.category;
        case AmountColumn:
            return row.amountText;
        case ActionColumn:
            return row.kind == Kind::Deposit    ? QStringLiteral("Deposit")
                   : row.kind == Kind::Transfer ? QStringLiteral("Transfer")
                                                : QStringLiteral("Pay");
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == FlagColumn && !row.flag.isEmpty())
            return ScheduledImages::image(row.flag);
        return {};
    case Qt::ToolTipRole:
        if (column == FlagColumn && !row.flag.isEmpty())
            return row.flag == QLatin1String("FlagDue") ? QStringLiteral("Due") : QStringLiteral("Repeats");
        return {};
    case SecondaryTextRole:
        if (column == DueDateColumn)
            return row.repeatText;
        if (column == TitleColumn)
            return row.notes;
        return {};
    case IsRedRole:
        // Tied to the due date column, so a delegate asking the same question for the title cell
        // gets false and keeps the normal colour.
        return column == DueDateColumn && row.isRed;
    case KindRole:
        return int(row.kind);
    case FlagRole:
        return row.flag;
    case ObjectIDRole:
        return QVariant::fromValue(row.id);
    case Qt::TextAlignmentRole:
        if (column == AmountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ScheduledTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DueDateColumn:
        return QStringLiteral("Due");
    case TitleColumn:
        return QStringLiteral("Payee");
    case CategoryColumn:
        return QStringLiteral("Category");
    case AmountColumn:
        return QStringLiteral("Amount");
    // The flag and action columns have no heading; the base class would supply section numbers.
    default:
        return QString();
    }
}

Qt::ItemFlags ScheduledTableModel::flags(const QModelIndex& index) const {
    // Must come before the row lookup, since an invalid index has row -1.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows cannot be selected.
    if (rows_.at(index.row()).isGroup)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
