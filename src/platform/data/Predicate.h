#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class ManagedObject;

// A typed condition on the records of one entity, compiled to SQL with bound parameters only: no text
// of a predicate, a key or a value is ever spliced into a statement. Key paths name an attribute or a
// to-one relationship, possibly through to-one relationships ("account.currencyCode").
// Values are QString, Decimal, Date, bool, integers, a ManagedObject* or an ObjectID (for relationship
// keys and "self"), or an invalid QVariant (nil).
class Predicate {
public:
    Predicate() : Predicate(truePredicate()) {} // every record

    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    static Predicate truePredicate();
    static Predicate falsePredicate();
    static Predicate compare(const QString& keyPath, Operator op, const QVariant& value);
    static Predicate equal(const QString& keyPath, const QVariant& value) {
        return compare(keyPath, Operator::Equal, value);
    }
    static Predicate notEqual(const QString& keyPath, const QVariant& value) {
        return compare(keyPath, Operator::NotEqual, value);
    }
    static Predicate isNull(const QString& keyPath);
    static Predicate isNotNull(const QString& keyPath);
    static Predicate in(const QString& keyPath, const QVariantList& values);
    // Both bounds included.
    static Predicate between(const QString& keyPath, const QVariant& lowest, const QVariant& highest);
    // Whole texts equal when letter case and diacritic marks are ignored ("Café" matches "CAFE").
    static Predicate equalIgnoringCaseAndDiacritics(const QString& keyPath, const QString& text);
    // Literal substring and prefix tests: "%", "_", "*" and "?" are ordinary characters.
    static Predicate contains(const QString& keyPath, const QString& text,
                              bool ignoringCaseAndDiacritics = false);
    static Predicate beginsWith(const QString& keyPath, const QString& text,
                                bool ignoringCaseAndDiacritics = false);
    // The records of these identifiers ("self IN %@").
    static Predicate selfIn(const QList<ObjectID>& ids);
    // Some record of a to-many relationship matches `condition` (on the destination entity).
    static Predicate any(const QString& toManyKey, const Predicate& condition);

    // The small predicate format language of the stored queries: comparisons of a key path with a
    // literal ("isDefault = YES", "name == 'Food'", "amount < 0", "plaidAccountID != nil"), joined by
    // AND, OR, NOT and parentheses. Literals are quoted text, numbers, YES/NO/TRUE/FALSE and nil/NULL.
    // Text that is not in the language gives nothing.
    static std::optional<Predicate> fromFormat(const QString& format);

    friend Predicate operator&&(const Predicate& left, const Predicate& right);
    friend Predicate operator||(const Predicate& left, const Predicate& right);
    friend Predicate operator!(const Predicate& predicate);
    static Predicate andPredicate(const QList<Predicate>& parts);
    static Predicate orPredicate(const QList<Predicate>& parts);

    // The tree, for the compiler.
    enum class Kind {
        True,
        False,
        Compare,
        IsNull,
        In,
        Between,
        FoldedEqual,
        Contains,
        BeginsWith,
        Self,
        Any,
        And,
        Or,
        Not
    };
    struct Node;
    const Node& node() const { return *node_; }
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

private:
    std::shared_ptr<const Node> node_;
};

struct Predicate::Node {
    Kind kind = Kind::True;
    QString keyPath;
    Operator op = Operator::Equal;
    QVariantList values;       // Compare: 1; In: any; Between: 2; FoldedEqual/Contains/BeginsWith: 1 text
    bool ignoringCase = false; // Contains, BeginsWith
    QList<Predicate> children; // And, Or: any; Not, Any: 1
};

// A predicate value from a typed C++ value.
QVariant predicateValue(const QString& value);
QVariant predicateValue(const char* value);
QVariant predicateValue(const Decimal& value);
QVariant predicateValue(const Date& value);
QVariant predicateValue(bool value);
QVariant predicateValue(int value);
QVariant predicateValue(qint64 value);
QVariant predicateValue(const ManagedObject* object);
QVariant predicateValue(const ObjectID& id);
QVariant predicateValue(const QVariant& value);
QVariant predicateValue(std::nullptr_t);

// Shorthand: Key("amount") < Decimal(0), Key("account") == account, Key("isClosed") == false.
struct Key {
    QString path;
    explicit Key(QString keyPath) : path(std::move(keyPath)) {}
    template <typename V> Predicate operator==(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::Equal, predicateValue(v));
    }
    template <typename V> Predicate operator!=(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::NotEqual, predicateValue(v));
    }
    template <typename V> Predicate operator<(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::Less, predicateValue(v));
    }
    template <typename V> Predicate operator<=(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::LessOrEqual, predicateValue(v));
    }
    template <typename V> Predicate operator>(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::Greater, predicateValue(v));
    }
    template <typename V> Predicate operator>=(const V& v) const {
        return Predicate::compare(path, Predicate::Operator::GreaterOrEqual, predicateValue(v));
    }
    // Both bounds included.
    template <typename V> Predicate between(const V& lowest, const V& highest) const {
        return Predicate::between(path, predicateValue(lowest), predicateValue(highest));
    }
    Predicate isNull() const { return Predicate::isNull(path); }
    Predicate isNotNull() const { return Predicate::isNotNull(path); }
};

// The predicate argument of the fetch family: absent (every record), a predicate, or a predicate
// format string (parsed, never spliced into SQL). A QVariant holding anything else, or a format that
// does not parse, is an assertion failure "Unexpected type for predicate".
Q_DECLARE_METATYPE(Predicate)

class PredicateArgument {
public:
    PredicateArgument() = default;
    PredicateArgument(std::nullptr_t) {}           // NOLINT
    PredicateArgument(const Predicate& predicate); // NOLINT
    PredicateArgument(const QString& format);      // NOLINT
    PredicateArgument(const char* format);         // NOLINT
    explicit PredicateArgument(const QVariant& value);

    // Nothing for "every record".
    std::optional<Predicate> resolve() const;

private:
    QVariant value_;
};
