/*
 * Presents currencies as table rows of name, code and rate, copied from the records so that
 * painting needs no data access. reload() fetches and sorts the currencies, brings the shown rows
 * to the new order in single steps, then reports rows whose contents changed. The rates and the
 * title of their column depend on the home currency, which is read afresh on each reload.
 */
#include "planning/panes/CurrencyListModel.h"

#include "model/Currency.h"
#include "model/HomeCurrency.h"
#include "planning/panes/OrderedRows.h"
#include "platform/data/ObjectContext.h"
#include "platform/text/NumberFormatter.h"

#include <QHash>

#include <algorithm>

namespace {
// No rate gives an empty cell, not a zero.
QString rateText(const NumberFormatter& formatter, const std::optional<Decimal>& rate) {
    return rate ? formatter.stringFromNumber(*rate) : QString("");
}
} // namespace

// The steps that OrderedRows::sync works with. Each one changes rows_ between the model's begin
// and end calls, so attached views keep their selection and scroll position through a reload,
// which a model reset would lose.
class CurrencyListModel::Steps {
public:
    Steps(CurrencyListModel& model, const QHash<ObjectID, Row>& wanted) : model_(model), wanted_(wanted) {}
    void remove(int row) {
        model_.beginRemoveRows(QModelIndex(), row, row);
        model_.rows_.removeAt(row);
        model_.endRemoveRows();
    }
    void insert(int row, const ObjectID& id) {
        model_.beginInsertRows(QModelIndex(), row, row);
        model_.rows_.insert(row, wanted_[id]);
        model_.endInsertRows();
    }
    void move(int from, int to) {
        // Qt takes the row to insert before, counted before the move, and QList::move takes the
        // final position. The two agree when a row moves up: from 2 to 0, A B C becomes C A B.
        model_.beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
        model_.rows_.move(from, to);
        model_.endMoveRows();
    }

private:
    CurrencyListModel& model_;
    const QHash<ObjectID, Row>& wanted_;
};

CurrencyListModel::CurrencyListModel(ObjectContext& context, Order order, QObject* parent)
    : QAbstractTableModel(parent), context_(context), order_(order) {
    reload();
}

CurrencyListModel::~CurrencyListModel() = default;

void CurrencyListModel::setFilter(std::optional<Predicate> filter) {
    // Takes effect at the next reload().
    filter_ = std::move(filter);
}

void CurrencyListModel::reload() {
    // Without a home currency every rate stays empty and the code in the column title is empty
    // too.
    Currency* home = HomeCurrency::inContext(context_);
    QList<Currency*> currencies =
        filter_ ? Currency::findByPredicate(*filter_, context_) : Currency::allInContext(context_);
    std::sort(currencies.begin(), currencies.end(), [this, home](const Currency* a, const Currency* b) {
        return order_ == Order::HomeCurrencyOnTop ? a->compareWithHomeCurrencyOnTop(*b, home) < 0
                                                  : a->compare(*b) < 0;
    });
    NumberFormatter rates;
    // The pattern asks for at least two decimals and at most ten, so that small rates keep their
    // digits.
    rates.setFormat(QStringLiteral("#,##0.00########"));
    // The hash holds what each row should show, the list the order in which the rows should stand.
    QHash<ObjectID, Row> wanted;
    QList<ObjectID> order;
    for (const Currency* currency : currencies) {
        const std::optional<Decimal> rate = home ? currency->rateBasedOn(*home) : std::nullopt;
        wanted.insert(currency->objectID(),
                      {currency->objectID(), currency->name(), currency->code(), rateText(rates, rate)});
        order.append(currency->objectID());
    }
    QList<ObjectID> shown;
    for (const Row& row : rows_)
        shown.append(row.id);
    Steps steps(*this, wanted);
    OrderedRows::sync(shown, order, steps);
    // The rows now match the wanted ones by ID. Rows just inserted are already equal and skipped;
    // a currency that kept its place but got a new name or rate is replaced and reported across
    // all columns.
    for (int row = 0; row < rows_.size(); ++row) {
        const Row& now = wanted[rows_[row].id];
        if (rows_[row] == now)
            continue;
        rows_[row] = now;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    const QString homeCode = home ? home->code() : QString();
    if (homeCode != homeCode_) {
        // Stored before the signal, since views answer it by calling headerData(), which reads
        // homeCode_.
        homeCode_ = homeCode;
        emit headerDataChanged(Qt::Horizontal, RateColumn, RateColumn);
    }
}

Currency* CurrencyListModel::currencyAt(int row) const {
    // The row may come straight from a pop-up, where -1 means no choice. Rows keep IDs instead of
    // pointers, so the record is looked up on each call.
    if (row < 0 || row >= rows_.size())
        return nullptr;
    return Currency::findByID(rows_[row].id, context_);
}

int CurrencyListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int CurrencyListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CurrencyListModel::data(const QModelIndex& index, int role) const {
    // Rejects an index that is invalid, out of range or from another model, so rows_ can be read
    // below without a further check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return row.name;
        case CodeColumn:
            return row.code;
        case RateColumn:
            return row.rate;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (index.column() == RateColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    // Gives the code whatever the column, so a caller needn't go to the code column for it.
    case CodeRole:
        return row.code;
    default:
        return QVariant();
    }
}

QVariant CurrencyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant((section == RateColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case CodeColumn:
        return QStringLiteral("Code");
    case RateColumn:
        // With EUR as the home currency the title is "Units per EUR".
        return QStringLiteral("Units per %1").arg(homeCode_);
    default:
        return QVariant();
    }
}
