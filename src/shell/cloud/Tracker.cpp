/*
 * Reports counts from the database to the server and keeps its answer in the user defaults.
 * logToDucatelCloud() builds the body with usageReport() and sends it; handleAnswer() runs later
 * and writes two settings, which qualifiesForReview() and accessCount() read. Those two therefore
 * give the last stored answer and never wait for a new one. An answer that fails a check leaves
 * both settings as they were.
 */
#include "shell/cloud/Tracker.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/analytics/InstallIdentifier.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/AsyncHttp.h"
#include "shell/cloud/CloudAPI.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

const QString Tracker::qualifyForReviewKey = QStringLiteral("TLQualifyForReview");
const QString Tracker::accessCountKey = QStringLiteral("TLCloudAccessCount");

Tracker& Tracker::shared() {
    static Tracker tracker;
    return tracker;
}

QJsonObject Tracker::usageReport(ObjectContext& context) {
    const qint64 flagged = context.countForFetchRequest(FetchRequest::forEntity(
        QString::fromLatin1(Transaction::kEntityName), Predicate::equal(QStringLiteral("isFlagged"), true)));
    // The "database_id" field carries the install identifier; nothing that identifies the database
    // itself is put in the report.
    const QJsonObject user{{QStringLiteral("database_id"), InstallIdentifier::value()},
                           {QStringLiteral("user_type"), QStringLiteral("unused_field")},
                           {QStringLiteral("account_count"), Account::countInContext(context)},
                           {QStringLiteral("transaction_count"), Transaction::countInContext(context)},
                           {QStringLiteral("flagged_transaction_count"), flagged},
                           {QStringLiteral("is_mac"), true},
                           {QStringLiteral("is_debug"), false}};
    return QJsonObject{{QStringLiteral("user"), user}};
}

void Tracker::logToDucatelCloud() {
    ObjectContext* context = ObjectContext::mainContext();
    // Checked before the report is built, so no counting is done when there is nowhere to send it.
    // The context is dereferenced below and must not be null.
    if (!CloudAPI::isConfigured() || !context)
        return;
    CloudAPI::sendJSONRequest(QStringLiteral("/users.json"), "POST", usageReport(*context), &handleAnswer);
}

void Tracker::handleAnswer(const HttpTransport::Reply& reply) {
    // Also reached when the request never got an answer, for instance after a time-out;
    // reply.error is read only in this branch.
    if (!reply.isResponse()) {
        qInfo().noquote()
            << QStringLiteral("Error in URL request: %1").arg(reply.error->localizedDescription);
        return;
    }
    // Dropped without a log line, unlike the failures around it. The status is tested before
    // parsing here, so an error page never reaches the JSON parser.
    if (reply.statusCode != 200 || reply.body.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qInfo().noquote() << QStringLiteral("Error in parsing JSON: %1").arg(parseError.errorString());
        // Only an excerpt of the body is logged.
        qInfo().noquote() << QStringLiteral("String: %1").arg(AsyncHttp::excerpt(reply.body));
        return;
    }
    if (!document.isObject()) {
        qInfo().noquote() << QStringLiteral("Unexpected type: %1")
                                 .arg(document.isArray() ? QStringLiteral("array") : QStringLiteral("value"));
        return;
    }
    const QJsonObject answer = document.object();
    // "qualify" decides for both settings: {"access_count": 7} alone changes nothing.
    if (!answer.contains(QStringLiteral("qualify")))
        return;
    UserDefaults& defaults = UserDefaults::standard();
    // Going through QVariant accepts loose types: true, 1 and "true" all store true, while
    // "false", "0" and null store false.
    defaults.setObject(answer.value(QStringLiteral("qualify")).toVariant().toBool(), qualifyForReviewKey);
    // A missing "access_count" becomes 0, so {"qualify": true} alone overwrites an earlier count
    // with 0.
    defaults.setObject(qint64(answer.value(QStringLiteral("access_count")).toVariant().toLongLong()),
                       accessCountKey);
    defaults.synchronize();
}

bool Tracker::qualifiesForReview() const {
    return UserDefaults::standard().boolForKey(qualifyForReviewKey);
}

qint64 Tracker::accessCount() const {
    return UserDefaults::standard().integerForKey(accessCountKey);
}
