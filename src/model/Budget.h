#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CategoryLimit;

// A budget over a whole number of months, with one limit per category.
class Budget : public Entity<Budget> {
public:
    static constexpr const char* kEntityName = "Budget";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    Date startDate() const;
    void setStartDate(const std::optional<Date>& value);
    qint64 months() const;
    void setMonths(qint64 value);
    bool showIdealPace() const;
    void setShowIdealPace(bool value);
    bool didShowEndNotice() const;
    void setDidShowEndNotice(bool value);
    QList<CategoryLimit*> categoryLimits() const;

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
