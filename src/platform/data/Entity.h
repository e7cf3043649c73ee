/*
 * Gives entity classes typed calls to insert, fetch, count and find their records, which end in
 * calls on an ObjectContext. Predicate searches and counts go through T::fetchRequestForPredicate,
 * and `all_dl` through T::allInContext, so a class that declares its own version of either changes
 * the calls built on it. The forms without a context look up the main context at each call, so it
 * must be there by then.
 */
#pragma once

#include "platform/data/ManagedObject.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"

#include <QByteArray>

// The class-level fetch family every entity class inherits (CRTP): `T::allInContext(context)` and the
// rest act on T's entity (T::kEntityName). The forms without a context use the main context.
template <class T> class Entity : public ManagedObject {
public:
    static QString entityName() { return QString::fromLatin1(T::kEntityName); }

    static T* insertInContext(ObjectContext& context) { return context.insertNewObject<T>(); }

    static FetchRequest fetchRequestForPredicate(const PredicateArgument& predicate,
                                                 ObjectContext& /*context*/) {
        return FetchRequest::forEntity(entityName(), predicate.resolve());
    }
    static QList<T*> allInContext(ObjectContext& context) {
        return context.fetch<T>(FetchRequest::forEntity(entityName()));
    }
    static QList<T*> all_dl() { return T::allInContext(mainContext()); }
    // Makes its own request instead of going through T::allInContext, so a class that narrows
    // allInContext does not narrow this count.
    static qint64 countInContext(ObjectContext& context) {
        return context.countForFetchRequest(FetchRequest::forEntity(entityName()));
    }
    static qint64 count_dl() { return countInContext(mainContext()); }
    static qint64 countWithPredicate(const PredicateArgument& predicate, ObjectContext& context) {
        return context.countForFetchRequest(T::fetchRequestForPredicate(predicate, context));
    }
    static QList<T*> findByPredicate(const PredicateArgument& predicate, ObjectContext& context) {
        return context.fetch<T>(T::fetchRequestForPredicate(predicate, context));
    }
    static QList<T*> findByPredicate_dl(const PredicateArgument& predicate) {
        return findByPredicate(predicate, mainContext());
    }
    static T* findFirstByPredicate(const PredicateArgument& predicate, ObjectContext& context) {
        FetchRequest request = T::fetchRequestForPredicate(predicate, context);
        // The limit spares reading the other matches. Which record comes first depends on the sort
        // descriptors T's request carries; the request made here by default has none.
        request.fetchLimit = 1;
        const QList<T*> found = context.fetch<T>(request);
        return found.isEmpty() ? nullptr : found.first();
    }
    static T* findFirstByPredicate_dl(const PredicateArgument& predicate) {
        return findFirstByPredicate(predicate, mainContext());
    }
    static T* findOnlyByPredicate_dl(const PredicateArgument& predicate, ObjectContext& context) {
        // Fetches every match, without a limit, so that the message can give the real number:
        // three matches read "expected 1 count, but was 3".
        const QList<T*> found = findByPredicate(predicate, context);
        if (found.size() != 1) {
            // Held in a local because the assertion gets only a pointer to its bytes.
            const QByteArray message =
                QStringLiteral("expected 1 count, but was %1").arg(found.size()).toUtf8();
            DL_ASSERT(found.size() == 1, message.constData());
        }
        return found.first();
    }
    static T* findOnlyByPredicate_dl(const PredicateArgument& predicate) {
        return findOnlyByPredicate_dl(predicate, mainContext());
    }
    // The record equal to `object` (held by any context), or nothing.
    static T* findByID(const ManagedObject* object, ObjectContext& context) {
        return object == nullptr ? nullptr : findByID(object->objectID(), context);
    }
    static T* findByID(const ObjectID& id, ObjectContext& context) {
        // This check is what makes the static_cast below valid: an identifier of another entity
        // would lead to an object of another class.
        if (id.entityName() != entityName())
            return nullptr;
        return static_cast<T*>(context.existingObject(id));
    }
    // Nothing when the entity has no records.
    static std::optional<qint16> maximum_dl(const QString& keyPath, ObjectContext& context) {
        return context.maximum16(entityName(), keyPath);
    }
    static std::optional<qint16> maximum_dl(const QString& keyPath) {
        return maximum_dl(keyPath, mainContext());
    }

protected:
    static ObjectContext& mainContext() {
        ObjectContext* context = ObjectContext::mainContext();
        DL_ASSERT(context != nullptr, "no main context");
        return *context;
    }
};
