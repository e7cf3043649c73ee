#pragma once

class QString;

namespace bench {

// Before the application is made: the offscreen platform unless another is asked for, and a runtime
// folder of the bench's own (private to its user, as Qt requires) inside folder.
void useOwnRuntimeFolder(const QString& folder);

// The events in hand handled, a few passes, as a person's action leaves them.
void drainEvents();
// The application delegate runs and its main window shows.
bool mainWindowIsUp();

} // namespace bench
