#pragma once

#include <QList>
#include <QString>

#include <optional>

// What one bank-sync pull did with the lines of each account it named, and what it could not take: lines
// that do not read are refused one by one (the others of the account are merged), and an account whose
// lines would take the pull past its bound is left out whole.
struct BankSyncPullResult {
    struct AccountLines {
        QString accountName;
        qint64 lines = 0;   // in the pull for this account
        qint64 refused = 0; // of those, lines that did not read
        QString problem;    // why the first refused line was refused, for the person
        bool initialImport = false;
        bool leftOut = false; // not merged: the pull's bound was reached
    };
    QList<AccountLines> accounts;
    qint64 lineBound = 0; // the bound of one pull the left-out accounts met

    bool anyInitialImport() const;

    // What the person is told after the pull, as an alert's message and informative text; nothing when
    // every line was taken.
    struct Notice {
        QString message;
        QString informativeText;
    };
    std::optional<Notice> notice() const;
};
