#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Account;
class CategoryDL;

// The last transfer made from one account to another, offered again next time.
class TransferSetting : public Entity<TransferSetting> {
public:
    static constexpr const char* kEntityName = "TransferSetting";
    static EntityDescription describe();

    Decimal amount() const;
    void setAmount(const Decimal& value);
    QString title() const;
    void setTitle(const QString& value);
    Account* account() const;
    void setAccount(Account* value);
    Account* toAccount() const;
    void setToAccount(Account* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);

    // The category named "Transfer" (any letter case or diacritics), created when missing; `didCreate`
    // says whether it was. Posts nothing.
    static CategoryDL* defaultCategoryInContext(ObjectContext& context, bool* didCreate);
    // The same; a created category is announced with "DL Categories Changed".
    static CategoryDL* defaultCategoryInContext(ObjectContext& context);
    static CategoryDL* defaultCategory();
};
