#pragma once

// A save made on another context of the same store (another computer's changes as a sync merge brings
// them, a batch edit, another screen), then merged into the window's context: the window's context then
// tells its views exactly what that save changed.

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QList>

namespace test {

// Saves `other` and merges that one save into `into`; false when the save failed or made no notification.
inline bool saveAndMergeInto(ObjectContext& other, ObjectContext& into) {
    QList<SaveNotification> saves;
    const quint64 listener =
        into.store().addSaveListener([&saves](const SaveNotification& saved) { saves.append(saved); });
    const bool saved = other.save();
    into.store().removeSaveListener(listener);
    if (!saved || saves.size() != 1)
        return false;
    into.mergeChangesFromSave(saves.first());
    return true;
}

} // namespace test
