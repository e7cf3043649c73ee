#pragma once

class MainWindow;
class QString;
class TransactionsTable;

namespace bench {

// Before the application is made: the offscreen platform unless another is asked for, and a runtime
// folder of the bench's own (private to its user, as Qt requires) inside folder.
void useOwnRuntimeFolder(const QString& folder);

// The events in hand handled, a few passes, as a person's action leaves them.
void drainEvents();
// The application delegate runs and its main window shows.
bool mainWindowIsUp();
// The running application's main window, or none.
MainWindow* mainWindow();
// Clicks the sidebar's row of that title, as a person does; false when there is not exactly one such row.
bool clickSidebarRow(const QString& title);
// The transactions table the main window shows, or none.
TransactionsTable* shownTable();
// No count of the sidebar reads the store any more, and the running ones are waited for: before the
// bench removes the store's folder, as the reset does before it erases the data.
void stopReadingTheStore();
// Scrolls the table to its end, as a person does with its scroll bar: a long list begins reading its older
// rows.
void scrollToTheEnd(TransactionsTable* table);

} // namespace bench
