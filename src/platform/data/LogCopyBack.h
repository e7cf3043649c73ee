#pragma once

struct sqlite3;

// Who copies a store's log back into its file. SQLite has each connection do so after a commit once the
// log is long; background work that commits in parts does it itself between its parts, outside the write
// lock, and meanwhile the other connections of the same file leave it to that work, so that a save of
// the window never copies back the thousands of pages the work wrote.
class LogCopyBack {
public:
    static constexpr int kLogPagesBeforeCopyBack = 1000;

    // After each commit on the connection: copies back as SQLite would, unless work on its file does.
    static void install(sqlite3* connection);
    // Work on the connection's file copies back itself from now on, until it ends (calls nest).
    static void workBegins(sqlite3* connection);
    static void workEnds(sqlite3* connection);
};
