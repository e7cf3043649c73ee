/*
 * Builds conditions as trees of nodes, either through the factory functions and operators or by
 * parsing a format string. The parser creates its nodes with those same factories, so a parsed
 * condition has the same shape as one built in code. Each factory fills a node through nodeOf(),
 * adds what its kind needs and hands it to make(), after which the node is const. The
 * predicateValue() overloads turn C++ values into the variants that nodes hold, and
 * PredicateArgument accepts either a finished predicate or text that it parses when resolved.
 */
#include "platform/data/Predicate.h"

#include "platform/data/ManagedObject.h"
#include "platform/data/ValueCodec.h"
#include "platform/foundation/Assert.h"

namespace {
// Wraps the node as const, so operator, children and flags must be set before this call.
Predicate make(Predicate::Node node) {
    return Predicate(std::make_shared<const Predicate::Node>(std::move(node)));
}

// The factories with values pass them through here, which is what gives text its stored form.
// Values put into a node afterwards would miss that step and could compare differently from the
// stored text. Variants of other types, such as numbers and object IDs, stay as they are.
Predicate::Node nodeOf(Predicate::Kind kind, const QString& keyPath = {}, QVariantList values = {}) {
    Predicate::Node node;
    node.kind = kind;
    node.keyPath = keyPath;
    node.values = std::move(values);
    // Text is compared as the store keeps it, in memory as in the store.
    for (QVariant& value : node.values)
        if (value.typeId() == QMetaType::QString)
            value = ValueCodec::storableText(value.toString());
    return node;
}
} // namespace

Predicate Predicate::truePredicate() {
    return make(nodeOf(Kind::True));
}
Predicate Predicate::falsePredicate() {
    return make(nodeOf(Kind::False));
}

Predicate Predicate::compare(const QString& keyPath, Operator op, const QVariant& value) {
    Node node = nodeOf(Kind::Compare, keyPath, {value});
    node.op = op;
    return make(std::move(node));
}

Predicate Predicate::isNull(const QString& keyPath) {
    return make(nodeOf(Kind::IsNull, keyPath));
}
// Has no kind of its own: the result is a Not node around an IsNull node.
Predicate Predicate::isNotNull(const QString& keyPath) {
    return !isNull(keyPath);
}
Predicate Predicate::in(const QString& keyPath, const QVariantList& values) {
    return make(nodeOf(Kind::In, keyPath, values));
}
Predicate Predicate::between(const QString& keyPath, const QVariant& lowest, const QVariant& highest) {
    return make(nodeOf(Kind::Between, keyPath, {lowest, highest}));
}
Predicate Predicate::equalIgnoringCaseAndDiacritics(const QString& keyPath, const QString& text) {
    return make(nodeOf(Kind::FoldedEqual, keyPath, {text}));
}
Predicate Predicate::contains(const QString& keyPath, const QString& text, bool ignoringCaseAndDiacritics) {
    Node node = nodeOf(Kind::Contains, keyPath, {text});
    node.ignoringCase = ignoringCaseAndDiacritics;
    return make(std::move(node));
}
Predicate Predicate::beginsWith(const QString& keyPath, const QString& text, bool ignoringCaseAndDiacritics) {
    Node node = nodeOf(Kind::BeginsWith, keyPath, {text});
    node.ignoringCase = ignoringCaseAndDiacritics;
    return make(std::move(node));
}
// Matches on the object's own identity, so the key path stays empty and the values are ObjectID
// variants.
Predicate Predicate::selfIn(const QList<ObjectID>& ids) {
    QVariantList values;
    values.reserve(ids.size());
    for (const ObjectID& id : ids)
        values.append(QVariant::fromValue(id));
    return make(nodeOf(Kind::Self, {}, values));
}
// The to-many key goes into keyPath and the condition becomes the only child.
Predicate Predicate::any(const QString& toManyKey, const Predicate& condition) {
    Node node = nodeOf(Kind::Any, toManyKey);
    node.children = {condition};
    return make(std::move(node));
}

// Chains nest to the left and are not flattened: a && b && c gives And(And(a, b), c). Being
// overloaded, the operator evaluates both operands and does not short-circuit; the same holds for
// || below.
Predicate operator&&(const Predicate& left, const Predicate& right) {
    return Predicate::andPredicate({left, right});
}
Predicate operator||(const Predicate& left, const Predicate& right) {
    return Predicate::orPredicate({left, right});
}
Predicate operator!(const Predicate& predicate) {
    Predicate::Node node = nodeOf(Predicate::Kind::Not);
    node.children = {predicate};
    return make(std::move(node));
}
Predicate Predicate::andPredicate(const QList<Predicate>& parts) {
    Node node = nodeOf(Kind::And);
    node.children = parts;
    return make(std::move(node));
}
Predicate Predicate::orPredicate(const QList<Predicate>& parts) {
    Node node = nodeOf(Kind::Or);
    node.children = parts;
    return make(std::move(node));
}

QVariant predicateValue(const QString& value) {
    return value;
}
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and is preferred to constructing a QString.
QVariant predicateValue(const char* value) {
    return QString::fromUtf8(value);
}
QVariant predicateValue(const Decimal& value) {
    return QVariant::fromValue(value);
}
QVariant predicateValue(const Date& value) {
    return QVariant::fromValue(value);
}
QVariant predicateValue(bool value) {
    return value;
}
// Widened so that an int has the same variant type as an integer read by the format parser.
QVariant predicateValue(int value) {
    return qint64(value);
}
QVariant predicateValue(qint64 value) {
    return value;
}
// An object is represented by its ID, not its pointer; a null pointer becomes an invalid variant,
// the same as nullptr.
QVariant predicateValue(const ManagedObject* object) {
    return object == nullptr ? QVariant() : QVariant::fromValue(object->objectID());
}
QVariant predicateValue(const ObjectID& id) {
    return QVariant::fromValue(id);
}
QVariant predicateValue(const QVariant& value) {
    return value;
}
// A plain nullptr would otherwise be ambiguous between the two pointer overloads.
QVariant predicateValue(std::nullptr_t) {
    return {};
}

// The format language, by recursive descent:
//   or := and ("OR" and)*      and := unary ("AND" unary)*      unary := "NOT" unary | "(" or ")" |
//   comparison comparison := keyPath op literal | keyPath "IN" "{" literal ("," literal)* "}"
namespace {
// A single cursor, pos_, moves forward through the text. The token helpers leave it in front of a
// token that does not match, apart from skipped spaces, so alternatives can be tried in turn. The
// parse functions never go back: an empty result from one of them ends the whole parse.
class FormatParser {
public:
    explicit FormatParser(const QString& text) : text_(text) {}

    std::optional<Predicate> parse() {
        std::optional<Predicate> result = parseOr();
        skipSpace();
        // Text left over after a complete condition is an error: "a == 1 b" is refused rather than
        // cut short.
        if (!result || pos_ != text_.size())
            return std::nullopt;
        return result;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }

    // A keyword as a whole word, any letter case.
    bool keyword(const char* word) {
        skipSpace();
        const QString expected = QString::fromLatin1(word);
        if (text_.mid(pos_, expected.size()).compare(expected, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos_ + expected.size();
        // The word must end here, so a key such as "order" is not taken for OR followed by "der".
        if (end < text_.size() && (text_[end].isLetterOrNumber() || text_[end] == u'_'))
            return false;
        pos_ = end;
        return true;
    }

    // Matches a plain prefix with no check of what follows, so callers must try a longer symbol
    // before a shorter one that begins it.
    bool symbol(const char* token) {
        skipSpace();
        const QString expected = QString::fromLatin1(token);
        if (!QStringView(text_).mid(pos_).startsWith(expected))
            return false;
        pos_ += expected.size();
        return true;
    }

    // OR binds loosest because its operands are whole AND chains: "a == 1 OR b == 2 AND c == 3"
    // becomes Or(a, And(b, c)).
    std::optional<Predicate> parseOr() {
        std::optional<Predicate> left = parseAnd();
        while (left && (keyword("OR") || symbol("||"))) {
            std::optional<Predicate> right = parseAnd();
            if (!right)
                return std::nullopt;
            left = *left || *right;
        }
        return left;
    }

    std::optional<Predicate> parseAnd() {
        std::optional<Predicate> left = parseUnary();
        while (left && (keyword("AND") || symbol("&&"))) {
            std::optional<Predicate> right = parseUnary();
            if (!right)
                return std::nullopt;
            left = *left && *right;
        }
        return left;
    }

    std::optional<Predicate> parseUnary() {
        // NOT takes just the next unary, so "NOT a == 1 AND b == 2" negates the first comparison
        // alone. The keywords in this function are tested before parseComparison(), which would
        // read them as key paths.
        if (keyword("NOT") || symbol("!")) {
            std::optional<Predicate> inner = parseUnary();
            return inner ? std::optional<Predicate>(!*inner) : std::nullopt;
        }
        if (symbol("(")) {
            std::optional<Predicate> inner = parseOr();
            if (!inner || !symbol(")"))
                return std::nullopt;
            return inner;
        }
        if (keyword("TRUEPREDICATE"))
            return Predicate::truePredicate();
        if (keyword("FALSEPREDICATE"))
            return Predicate::falsePredicate();
        return parseComparison();
    }

    std::optional<QString> parseKeyPath() {
        skipSpace();
        const qsizetype start = pos_;
        while (pos_ < text_.size() &&
               (text_[pos_].isLetterOrNumber() || text_[pos_] == u'_' || text_[pos_] == u'.'))
            ++pos_;
        // A key path starts with a letter; digits, underscores and dots may only follow.
        if (pos_ == start || !text_[start].isLetter())
            return std::nullopt;
        return text_.mid(start, pos_ - start);
    }

    // Two kinds of nothing are kept apart: an empty optional is a syntax error, while an optional
    // holding an invalid variant is the literal nil.
    std::optional<QVariant> parseLiteral() {
        skipSpace();
        if (pos_ >= text_.size())
            return std::nullopt;
        const QChar first = text_[pos_];
        if (first == u'\'' || first == u'"') {
            QString value;
            ++pos_;
            // Only the opening quote character ends the text, so the other kind may appear inside.
            // A backslash makes the next character literal: 'it\'s' gives it's, and \n gives the
            // letter n. Text without a closing quote is refused.
            while (pos_ < text_.size() && text_[pos_] != first) {
                if (text_[pos_] == u'\\' && pos_ + 1 < text_.size())
                    ++pos_;
                value.append(text_[pos_++]);
            }
            if (pos_ >= text_.size())
                return std::nullopt;
            ++pos_;
            return QVariant(value);
        }
        if (keyword("YES") || keyword("TRUE"))
            return QVariant(true);
        if (keyword("NO") || keyword("FALSE"))
            return QVariant(false);
        if (keyword("nil") || keyword("NULL"))
            return QVariant();
        const qsizetype start = pos_;
        if (text_[pos_] == u'-' || text_[pos_] == u'+')
            ++pos_;
        while (pos_ < text_.size() && (text_[pos_].isDigit() || text_[pos_] == u'.'))
            ++pos_;
        const QString number = text_.mid(start, pos_ - start);
        // Without a point the number is tried as qint64 first: 12 gives an integer, 12.50 a
        // Decimal. A whole number too large for qint64, such as 9223372036854775808, also goes on
        // to Decimal.
        if (!number.contains(u'.')) {
            bool ok = false;
            const qint64 integer = number.toLongLong(&ok);
            if (ok)
                return QVariant(integer);
        }
        if (const std::optional<Decimal> decimal = Decimal::fromString(number))
            return QVariant::fromValue(*decimal);
        return std::nullopt;
    }

    std::optional<Predicate> parseComparison() {
        const std::optional<QString> key = parseKeyPath();
        if (!key)
            return std::nullopt;
        if (keyword("IN")) {
            if (!symbol("{"))
                return std::nullopt;
            QVariantList values;
            // Each comma asks for another literal, so {1, 2} gives two integers. A nil in the list
            // is kept as an invalid variant.
            do {
                std::optional<QVariant> value = parseLiteral();
                if (!value)
                    return std::nullopt;
                values.append(*value);
            } while (symbol(","));
            if (!symbol("}"))
                return std::nullopt;
            return Predicate::in(*key, values);
        }
        using Op = Predicate::Operator;
        // The single < and > are tried last: if < came first, "a <= 5" would match it and leave "=
        // 5" to be read as the literal.
        std::optional<Op> op;
        if (symbol("==") || symbol("="))
            op = Op::Equal;
        else if (symbol("!=") || symbol("<>"))
            op = Op::NotEqual;
        else if (symbol("<=") || symbol("=<"))
            op = Op::LessOrEqual;
        else if (symbol(">=") || symbol("=>"))
            op = Op::GreaterOrEqual;
        else if (symbol("<"))
            op = Op::Less;
        else if (symbol(">"))
            op = Op::Greater;
        if (!op)
            return std::nullopt;
        std::optional<QVariant> value = parseLiteral();
        if (!value)
            return std::nullopt;
        // Comparing with nil becomes a null test: "a == nil" gives isNull and "a != nil" gives
        // isNotNull. Ordering against nil has no meaning here, so "a < nil" fails the parse.
        if (!value->isValid())
            return *op == Op::Equal
                       ? std::optional<Predicate>(Predicate::isNull(*key))
                       : (*op == Op::NotEqual ? std::optional<Predicate>(Predicate::isNotNull(*key))
                                              : std::nullopt);
        return Predicate::compare(*key, *op, *value);
    }

    // A reference, not a copy: the string must outlive the parser, as it does in fromFormat(),
    // where the parser is a temporary.
    const QString& text_;
    qsizetype pos_ = 0;
};
} // namespace

std::optional<Predicate> Predicate::fromFormat(const QString& format) {
    return FormatParser(format).parse();
}

PredicateArgument::PredicateArgument(const Predicate& predicate) : value_(QVariant::fromValue(predicate)) {}
PredicateArgument::PredicateArgument(const QString& format) : value_(format) {}
PredicateArgument::PredicateArgument(const char* format) : value_(QString::fromUtf8(format)) {}
PredicateArgument::PredicateArgument(const QVariant& value) : value_(value) {}

// An invalid variant means no predicate and returns empty without an assertion. Empty text is
// different: it is a valid variant, fails the parse and reaches the assertion. Text is parsed
// again on each call, as the result is not kept.
std::optional<Predicate> PredicateArgument::resolve() const {
    if (!value_.isValid())
        return std::nullopt;
    if (value_.metaType() == QMetaType::fromType<Predicate>())
        return value_.value<Predicate>();
    if (value_.metaType() == QMetaType::fromType<QString>()) {
        std::optional<Predicate> parsed = Predicate::fromFormat(value_.toString());
        DL_ASSERT(parsed.has_value(), "Unexpected type for predicate");
        return parsed;
    }
    // Reached by a variant holding neither a Predicate nor a QString, for example a number.
    DL_ASSERT(false, "Unexpected type for predicate");
    return std::nullopt;
}
