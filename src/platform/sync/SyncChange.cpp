/*
 * Maps operations to the words stored in the journal and back; both directions must change
 * together, or rows already written would read differently.
 */
#include "platform/sync/SyncChange.h"

QString SyncChange::operationName(Operation operation) {
    switch (operation) {
    case Operation::Insert:
        return QStringLiteral("insert");
    case Operation::Update:
        return QStringLiteral("update");
    case Operation::Delete:
        return QStringLiteral("delete");
    }
    return {};
}

std::optional<SyncChange::Operation> SyncChange::operationFromName(const QString& name) {
    if (name == QLatin1String("insert"))
        return Operation::Insert;
    if (name == QLatin1String("update"))
        return Operation::Update;
    if (name == QLatin1String("delete"))
        return Operation::Delete;
    // The caller chooses the fallback; claimedJournal takes Update.
    return std::nullopt;
}
