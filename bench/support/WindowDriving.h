#pragma once

namespace bench {

// The events in hand handled, a few passes, as a person's action leaves them.
void drainEvents();
// The application delegate runs and its main window shows.
bool mainWindowIsUp();

} // namespace bench
