#pragma once

// A change saved by another context of the same store and merged into the window's context, as a sync
// merge or a background import brings it: the merged change set names only the keys the edit touched.

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QList>

#include <functional>
#include <memory>

namespace test {

// False when the other context's save failed or the store announced no save to merge.
inline bool saveElsewhereAndMerge(ObjectContext& main, const std::function<void(ObjectContext&)>& edit) {
    std::unique_ptr<ObjectContext> other = main.store().newContext();
    edit(*other);
    QList<SaveNotification> saves;
    const quint64 listener =
        main.store().addSaveListener([&saves](const SaveNotification& saved) { saves.append(saved); });
    const bool saved = other->save();
    main.store().removeSaveListener(listener);
    if (!saved || saves.size() != 1)
        return false;
    main.mergeChangesFromSave(saves.first());
    return true;
}

} // namespace test
