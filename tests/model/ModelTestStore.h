/*
 * Gives transaction tests a database of their own and a short text notation for the parts of a
 * split. The constructor opens the store, makes a context and installs it as the main context; the
 * helpers insert records there and leave saving to the test. parts() and text() are opposites: one
 * turns text into PlainSplit values, making categories as needed, and the other writes such values
 * back for comparison.
 */
#pragma once

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/PlainSplit.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include "support/TestSupport.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A fresh store in a temporary folder whose context is the main context, with helpers that make the
// records the transaction tests need and write a transaction's parts as text ("Food:-30,-:-20", where
// "-" is uncategorised).
class ModelTestStore {
public:
    ModelTestStore() {
        Error error;
        store_ = PersistentStore::open(folder_.filePath(QStringLiteral("Database.ducatelsql")),
                                       ModelSchema::dataModel(), &error);
        // On failure the macro returns from the constructor, leaving the store and context
        // pointers null while the test goes on marked as failed.
        QVERIFY2(store_ != nullptr, qPrintable(error.localizedDescription));
        context_ = store_->newContext(&error);
        QVERIFY2(context_ != nullptr, qPrintable(error.localizedDescription));
        ObjectContext::setMainContext(context_.get());
    }
    // Runs before the members are destroyed, so the main context never points at a context already
    // gone.
    ~ModelTestStore() { ObjectContext::setMainContext(nullptr); }

    ObjectContext& context() { return *context_; }

    Account* account(const QString& name, const QString& currencyCode = QStringLiteral("USD"),
                     const Decimal& startBalance = Decimal()) {
        Account* account = context_->insertNewObject<Account>();
        account->setName(name);
        account->setType(QStringLiteral("checking"));
        account->setCurrencyCode(currencyCode);
        account->setStartBalance(startBalance);
        account->setSortKey(QStringLiteral("aaaaaaaa"));
        return account;
    }

    // One record per name: "Food:-30,Food:-20" gives two parts with the same category pointer. The
    // lookup covers only categories made through this method, and a cached record must not be
    // deleted while its name is still used.
    CategoryDL* category(const QString& name) {
        if (CategoryDL* existing = categories_.value(name))
            return existing;
        CategoryDL* category = context_->insertNewObject<CategoryDL>();
        category->setName(name);
        categories_.insert(name, category);
        return category;
    }

    Currency* currency(const QString& code, const char* rate) {
        Currency* currency = context_->insertNewObject<Currency>();
        currency->setCode(code);
        currency->setName(code);
        currency->setRate(test::dec(rate));
        return currency;
    }

    void setHomeCurrency(const QString& code) {
        Global::sharedInstanceInContext(*context_)->setHomeCurrencyCode(code);
    }

    // "Food:-30,-:-20" as parts.
    QList<PlainSplit> parts(const QString& text) {
        return parts(text, [this](const QString& name) { return category(name); });
    }
    // The same with the categories found or made by `category`.
    template <typename CategoryByName>
    static QList<PlainSplit> parts(const QString& text, CategoryByName category) {
        QList<PlainSplit> result;
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The last colon separates the amount, so a name may hold colons: "Food:Out:-30" reads
            // as "Food:Out" and -30. A comma cannot occur in a name, because the text is split
            // there first.
            const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
            const QString name = part.left(colon);
            result.append(PlainSplit(name == QLatin1String("-") ? nullptr : category(name),
                                     test::dec(part.mid(colon + 1).toLatin1().constData())));
        }
        return result;
    }

    // A null category is written as "-", which parts() reads back as null. An empty list gives an
    // empty text.
    static QString text(const QList<PlainSplit>& parts) {
        QStringList items;
        for (const PlainSplit& part : parts)
            items.append((part.category() ? part.category()->name() : QStringLiteral("-")) +
                         QLatin1Char(':') + part.amount().toString());
        return items.join(QLatin1Char(','));
    }

private:
    // Members are destroyed in reverse order: the context goes before the store, and the store
    // before the temporary folder is removed with the database in it. Keep this order.
    QTemporaryDir folder_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ObjectContext> context_;
    QHash<QString, CategoryDL*> categories_;
};
