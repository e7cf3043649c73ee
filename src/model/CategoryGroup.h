#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CategoryDL;

// A named group of categories; deleting it leaves its categories without a group.
class CategoryGroup : public Entity<CategoryGroup> {
public:
    static constexpr const char* kEntityName = "CategoryGroup";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    QList<CategoryDL*> categories() const;

    // Uses of all its categories together; zero for an empty group.
    qint64 numberOfUses() const;
    // The grouped outline: a group holds its categories and has no emoji.
    QList<CategoryDL*> children() const { return categories(); }
    bool isLeaf() const { return false; }
    QString emoji() const { return QString(""); }
};
