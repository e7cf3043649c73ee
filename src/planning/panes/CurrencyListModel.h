#pragma once

#include "platform/data/ObjectID.h"
#include "platform/data/Predicate.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

class Currency;
class ObjectContext;

// The currencies of the context as a table: the name, the code and the rate in units of the currency per
// unit of the home currency (rounded to 10 fraction digits; empty where a rate cannot be used). Sorted by
// name in the user's language ignoring letter case, or with the home currency on top; an optional filter
// leaves currencies out (the currencies pane's table leaves the home currency out). Widget-free.
//
// reload() reads the currencies and the home currency again and changes exactly what changed: rows that
// came, went or moved, values that changed, and the rate column's header "Units per <home code>".
class CurrencyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Order { ByName, HomeCurrencyOnTop };
    enum Column { NameColumn, CodeColumn, RateColumn, ColumnCount };
    enum Role { CodeRole = Qt::UserRole + 1 };

    CurrencyListModel(ObjectContext& context, Order order, QObject* parent = nullptr);
    ~CurrencyListModel() override;

    void setFilter(std::optional<Predicate> filter);
    void reload();
    // The currency of the row, or none.
    Currency* currencyAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        ObjectID id;
        QString name;
        QString code;
        QString rate;
        bool operator==(const Row& other) const = default;
    };
    class Steps;

    ObjectContext& context_;
    Order order_;
    std::optional<Predicate> filter_;
    QList<Row> rows_;
    QString homeCode_;
};
