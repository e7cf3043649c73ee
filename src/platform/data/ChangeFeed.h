#pragma once

#include "platform/data/ChangeSet.h"

#include <QObject>

// The main context's changes, told to the interface as typed signals on the main thread. The main context
// posts one change set at each successful save (every user change is saved at once, so: at the end of each
// user action), after undo, redo and rollback, and after every merge of another context's or another
// computer's save; `refreshAll` asks every view to read everything again. A post from another thread is
// delivered on the main thread, in order; one from the main thread is delivered before post returns.
// The feed lives on the thread of the application object (the one that first used it when there is none).
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    static ChangeFeed& shared();

    void post(const ChangeSet& changes); // nothing when the set is empty
    void postSaved();
    void postRefreshAll();

signals:
    void changes(const ChangeSet& changes);
    void saved();      // after a save of the main context that wrote something, after its `changes`
    void refreshAll(); // views read everything again (a "RefreshAllViews" without a change set)

private:
    ChangeFeed();
    template <class Emit> void deliver(Emit emitOnFeedThread);
};
