#pragma once

#include "platform/net/HttpTransport.h"

#include <QJsonObject>

class ObjectContext;

// The usage report to the maker's server (POST "/users.json") and what its answer decides: whether the
// person is asked for a review. The report holds counts only (accounts, transactions, flagged
// transactions) and names the user by the install identifier, in the place the server calls
// "database_id": the database identifier never leaves the machine. No answer, a slow one, an error page
// or garbage changes nothing and is only logged (the body cut short). Main thread.
class Tracker {
public:
    static const QString qualifyForReviewKey; // "TLQualifyForReview"
    static const QString accessCountKey;      // "TLCloudAccessCount"

    static Tracker& shared();

    // Builds and posts the report; nothing while the server's address is unset.
    void logToDucatelCloud();
    bool qualifiesForReview() const;
    qint64 accessCount() const;

    static QJsonObject usageReport(ObjectContext& context);
    // Takes the answer in: a status-200 JSON object with "qualify" sets both defaults.
    static void handleAnswer(const HttpTransport::Reply& reply);

private:
    Tracker() = default;
};
