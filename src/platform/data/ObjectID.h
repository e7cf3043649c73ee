#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

#include <optional>

// The identity of a stored record that stays valid across contexts and threads: the store's own UUID,
// the entity and the row. Its text form is "x-dl://<STORE-UUID>/<Entity>/p<row>" (kept in user defaults
// as `DLLastUsedAccount`). Parsing is strict: anything else yields nothing.
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(QString storeIdentifier, QString entityName, qint64 rowID)
        : store_(std::move(storeIdentifier)), entity_(std::move(entityName)), row_(rowID) {}

    bool isNull() const { return row_ <= 0; }
    const QString& storeIdentifier() const { return store_; }
    const QString& entityName() const { return entity_; }
    qint64 rowID() const { return row_; }

    QString uriRepresentation() const;
    static std::optional<ObjectID> fromURIRepresentation(const QString& text);

    bool operator==(const ObjectID& other) const = default;

private:
    QString store_;
    QString entity_;
    qint64 row_ = 0;
};

inline size_t qHash(const ObjectID& id, size_t seed = 0) {
    return qHashMulti(seed, id.storeIdentifier(), id.entityName(), id.rowID());
}

Q_DECLARE_METATYPE(ObjectID)
