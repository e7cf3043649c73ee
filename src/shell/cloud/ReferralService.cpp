/*
 * Posts the request and reduces the reply to one optional text: none for success, otherwise the
 * text of the first check that failed. Each failing check calls the handler and returns, so one
 * reply leads to one call. The handler is called without a test for being empty, so callers must
 * pass a real one.
 */
#include "shell/cloud/ReferralService.h"

#include "shell/cloud/CloudAPI.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

void ReferralService::requestReferralInfo(const QString& email, const QString& databaseId, Handler handler,
                                          QObject* receiver) {
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("database_id"), databaseId}};
    CloudAPI::sendJSONRequest(
        QStringLiteral("/users/request_referral_info"), "POST", body,
        [handler](const HttpTransport::Reply& reply) {
            // This must come first, because it also catches the reply made when no server address
            // is set. The detail goes to the log, and the caller gets a fixed text.
            if (!reply.isResponse()) {
                qInfo().noquote()
                    << QStringLiteral("Referral request failed: %1").arg(reply.error->localizedDescription);
                handler(QStringLiteral("Error when sending request"));
                return;
            }
            // Parsing comes before the status: an error page that is not JSON is reported as such.
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
            // An empty body is a parse error too, even with status 200.
            if (parseError.error != QJsonParseError::NoError) {
                handler(QStringLiteral("Error when parsing JSON object: %1").arg(parseError.errorString()));
                return;
            }
            if (!document.isObject()) {
                handler(QStringLiteral("Unexpected response type."));
                return;
            }
            // A reply with status 500 and the body {"error": "x"} ends here, so its "x" is not
            // passed on.
            if (reply.statusCode != 200) {
                handler(QStringLiteral("Status code not 200"));
                return;
            }
            const QJsonObject answer = document.object();
            // The key's presence decides, not its value: {"error": null} gives an empty text,
            // which is still a failure. Callers must test the optional, not the text.
            if (answer.contains(QStringLiteral("error"))) {
                handler(answer.value(QStringLiteral("error")).toVariant().toString());
                return;
            }
            handler(std::nullopt);
        },
        receiver);
}
