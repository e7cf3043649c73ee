/*
 * Turns questions about bank links into JSON POSTs and their replies into typed values or a
 * failure text. Requests to the maker's server pass through postToServer, which names the
 * database, and the one to the aggregator through plaidRequest, which adds the credentials; both
 * end in send, which sorts failures from usable replies. A pull goes further: its reply is merged
 * by an operation on another thread, whose report endMerge takes in before it ends the pull. The
 * pull's flags, the hooks, the time-out and the IDs being linked are statics without a lock, which
 * is why calls stay on the main thread.
 */
#include "import/banksync/BankSyncAPI.h"

#include "import/BankMerge.h"
#include "import/banksync/BankSyncPullOperation.h"
#include "model/Account.h"
#include "model/General.h"
#include "model/Global.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/AsyncHttp.h"
#include "platform/text/PlainSentence.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>

namespace {

// Handed out by reference so that setTimeout can assign to it. jsonPost reads it as each request
// is built, so a request already built keeps the time-out it was given.
std::chrono::milliseconds& timeout() {
    static std::chrono::milliseconds value = BankSyncAPI::defaultTimeout;
    return value;
}

// Starts with empty functions. endMerge tests each one before the call, because calling an empty
// std::function throws.
BankSyncAPI::Hooks& hooks() {
    static BankSyncAPI::Hooks value;
    return value;
}

enum class Expected { Object, Array };

QString typeName(const QJsonDocument& document) {
    if (document.isArray())
        return QStringLiteral("array");
    if (document.isObject())
        return QStringLiteral("object");
    return QStringLiteral("other");
}

// The server's (or the aggregator's) own report of a failure, in place of the reply asked for.
bool isServerError(const QJsonObject& reply) {
    // The key alone decides, whatever its value: a reply of {"error": null} counts as a failure.
    return reply.contains(QStringLiteral("error")) || reply.contains(QStringLiteral("error_code")) ||
           reply.contains(QStringLiteral("error_message"));
}

QString serverErrorText(const QJsonObject& reply) {
    // The longer message has precedence. toString() gives an empty text for a missing key or a
    // value that is not a string, and whatever leaves no sentence falls through to the next key
    // and at last to the general text.
    for (const QString& key : {QStringLiteral("error_message"), QStringLiteral("error")}) {
        // The server's words are shown as plain text and only their first sentence: a server can send
        // a whole page of markup where a message belongs.
        const QString said = PlainSentence::from(reply.value(key).toString());
        if (!said.isEmpty())
            return QStringLiteral("The server reported an error: %1").arg(said);
    }
    return QStringLiteral("The server reported an error.");
}

// Reports from the event loop, so that the caller has returned before its failure handler runs.
// The receiver is the timer's context: if it is destroyed first, the report is dropped with it.
void failLater(QObject* receiver, const BankSyncAPI::Failure& failure, const QString& reason) {
    if (failure)
        QTimer::singleShot(0, receiver, [failure, reason] { failure(reason); });
}

// Sends the request and hands a reply of the expected JSON type to `read`; every other outcome is
// logged by what went wrong and the path (never the body) and reported to `failure`.
void send(const HttpTransport::Request& request, Expected expected,
          std::function<void(const QJsonValue& reply)> read, BankSyncAPI::Failure failure,
          QObject* receiver) {
    if (!receiver)
        receiver = QCoreApplication::instance();
    const QString path = request.url.path();
    // The handlers are captured by copy, because this function has returned when the reply comes.
    // The checks run in order: transport, status, JSON, error object, type. Each one that fails
    // reports and returns, so a reply leads either to the failure handler or to read.
    AsyncHttp::send(request, receiver, [=](const HttpTransport::Reply& reply) {
        auto fail = [&](const QString& reason) {
            if (failure)
                failure(reason);
        };
        if (!reply.isResponse()) {
            qWarning().noquote() << QStringLiteral("Error in URL request: %1 (%2)")
                                        .arg(reply.error->localizedDescription, path);
            // A refused redirect is told in its own words; the sentence that the server did not
            // answer would be untrue of it.
            fail(reply.error->code == HttpTransport::RedirectRefused
                     ? reply.error->localizedDescription
                     : QStringLiteral("The bank-sync server did not answer (%1).")
                           .arg(reply.error->localizedDescription));
            return;
        }
        // Judged before the body is parsed: an error object sent with status 400 is reported as
        // "HTTP status 400", not in the server's words.
        if (reply.statusCode < 200 || reply.statusCode > 299) {
            qWarning().noquote() << QStringLiteral("Error in URL request: HTTP status %1 (%2)")
                                        .arg(reply.statusCode)
                                        .arg(path);
            fail(QStringLiteral("The bank-sync server answered with an error (HTTP status %1).")
                     .arg(reply.statusCode));
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            qWarning().noquote() << QStringLiteral("Error in parsing JSON: %1").arg(parseError.errorString());
            qWarning().noquote() << QStringLiteral("request: %1").arg(path);
            fail(QStringLiteral("The bank-sync server's answer could not be read."));
            return;
        }
        // Comes before the type check, so that a caller awaiting an array who gets {"error":
        // "..."} hears the server's words instead of being told that the answer could not be read.
        if (document.isObject() && isServerError(document.object())) {
            qWarning().noquote() << QStringLiteral("Server error in reply to %1").arg(path);
            fail(serverErrorText(document.object()));
            return;
        }
        if ((expected == Expected::Object && !document.isObject()) ||
            (expected == Expected::Array && !document.isArray())) {
            qWarning().noquote() << QStringLiteral("Unexpected type: %1").arg(typeName(document));
            fail(QStringLiteral("The bank-sync server's answer could not be read."));
            return;
        }
        // Only the outer type is settled here. Missing or odd fields are for read to judge, which
        // is why some callers capture the failure handler in it too.
        read(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    });
}

HttpTransport::Request jsonPost(const QUrl& url, const QJsonObject& body) {
    HttpTransport::Request request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    // A JSON object always serialises; there is no write failure to handle.
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = timeout();
    // The limit is 16,777,216 bytes, or 16 MiB.
    request.maximumBodyBytes = 16 * 1024 * 1024;
    // The body carries the database's identifier and tokens: it goes to the configured server only.
    request.followsRedirectsToOtherOrigins = false;
    return request;
}

QString databaseID() {
    ObjectContext* context = General::moc();
    return context ? Global::sharedInstanceInContext(*context)->databaseID() : QString();
}

QJsonArray jsonArray(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}

// A POST of the body to the maker's server, with the database and the accounts named in it.
void postToServer(const QString& path, QJsonObject body, Expected expected,
                  std::function<void(const QJsonValue&)> read, BankSyncAPI::Failure failure,
                  QObject* receiver, bool withAccounts = true) {
    // Filled in here as well as in send, since failLater needs a context object when there is no
    // host.
    if (!receiver)
        receiver = QCoreApplication::instance();
    const QString host = BankSyncAPI::serverHost();
    if (host.isEmpty()) {
        // The shipped default: not worth a warning at every activation.
        qInfo().noquote() << QStringLiteral("Bank sync: no server address is set; %1 not sent").arg(path);
        failLater(receiver, failure, QStringLiteral("No address is set for the bank-sync server."));
        return;
    }
    // The body is this function's own copy, and insert replaces an existing key, so the database
    // named here wins over anything the caller put under that name.
    body.insert(QStringLiteral("database_id"), databaseID());
    if (withAccounts)
        body.insert(QStringLiteral("plaid_account_ids"), jsonArray(BankSyncAPI::plaidAccountIDs()));
    send(jsonPost(QUrl(host + path), body), expected, std::move(read), std::move(failure), receiver);
}

// A pull counts as running from the request to the end of endMerge, not just until the reply. The
// wish for another is a flag and no count: three calls during one pull lead to one further pull.
struct PullState {
    bool running = false;
    bool again = false;
};

PullState& pullState() {
    static PullState state;
    return state;
}

// Each way a pull can end has to come through here. While running stays set, fetchFromBank only
// notes the wish and sends nothing.
void endPull() {
    PullState& state = pullState();
    state.running = false;
    // The wish is cleared as it is read, so the follow-up does not bring on another. It starts
    // from the event loop, after the handler that ended this pull has returned.
    if (std::exchange(state.again, false))
        QTimer::singleShot(0, QCoreApplication::instance(), [] { BankSyncAPI::fetchFromBank(); });
}

// The main thread's part of a pull once its lines are merged and saved: the main context takes the save
// in, the central save runs, the sidebar reads the accounts again after a first import, and the person
// hears of lines that were not imported.
void endMerge(const BankSyncPullResult& result, const std::optional<SaveNotification>& saved,
              const QString& failure) {
    ObjectContext* context = General::moc();
    // Taken in before the save below, so that the main context knows the stored changes when it
    // saves. These can be there after a failed pull too, when an earlier import was taken back
    // first.
    if (context && saved)
        context->mergeChangesFromSave(*saved);
    if (context) {
        // The hook takes the place of the plain save; only one of the two runs.
        if (hooks().save)
            hooks().save();
        else
            context->save();
    }
    if (result.anyInitialImport() && hooks().reloadSourceList)
        hooks().reloadSourceList();
    std::optional<BankSyncPullResult::Notice> notice = result.notice();
    if (!failure.isEmpty()) {
        // The failure becomes the message, and the further text of a notice, if there is one,
        // stays with it, so that a single alert tells both.
        BankSyncPullResult::Notice failed{failure, notice ? notice->informativeText : QString()};
        notice = failed;
    }
    if (notice && hooks().tell)
        hooks().tell(notice->message, notice->informativeText);
    // Comes last, so that a pull asked for by one of the hooks is only noted and starts after this
    // one.
    endPull();
}

} // namespace

// ---- Settings

QString BankSyncAPI::serverHost() {
    return ServiceSettings::address(ServiceSettings::serverAddressKey);
}

QString BankSyncAPI::plaidAPIHost() {
    return ServiceSettings::address(plaidAPIHostKey);
}

QString BankSyncAPI::plaidLinkHost() {
    return UserDefaults::standard().stringForKey(plaidLinkHostKey).trimmed();
}

// ---- Linked accounts

QStringList BankSyncAPI::linkedPlaidAccountIDs() {
    QStringList identifiers;
    ObjectContext* context = General::moc();
    if (!context)
        return identifiers;
    // The predicate leaves out accounts whose ID is null, the test in the loop those whose ID is
    // empty.
    for (Account* account :
         Account::findByPredicate(Predicate::isNotNull(QStringLiteral("plaidAccountID")), *context))
        if (!account->plaidAccountID().isEmpty())
            identifiers.append(account->plaidAccountID());
    return identifiers;
}

QStringList BankSyncAPI::plaidAccountIDs() {
    // Duplicates stay: with a and b linked, and b and c being linked, the result is a, b, b, c.
    return linkedPlaidAccountIDs() + plaidAccountIDsBeingLinked();
}

bool BankSyncAPI::hasConnectedAccounts() {
    return !linkedPlaidAccountIDs().isEmpty();
}

// Callers change the list through this reference, and the next request built reads what it then
// holds.
QStringList& BankSyncAPI::plaidAccountIDsBeingLinked() {
    static QStringList identifiers;
    return identifiers;
}

// ---- Requests to the maker's server

void BankSyncAPI::fetchFromBank() {
    // One pull at a time: two merging the same lines on contexts of their own would both add them. A
    // pull asked for meanwhile follows the running one.
    PullState& state = pullState();
    if (state.running) {
        state.again = true;
        return;
    }
    state.running = true;
    // The body is made now: IDs being linked at this moment go with it even when the caller empties the
    // list right after.
    const QJsonObject body{{QStringLiteral("account_ids"), jsonArray(linkedPlaidAccountIDs())}};
    // The body's account_ids hold linked accounts only, while the plaid_account_ids that
    // postToServer adds also hold those being linked.
    postToServer(
        QStringLiteral("/plaid/pull_transactions"), body, Expected::Object,
        [](const QJsonValue& reply) {
            // Looked up when the reply arrives, since the context may have changed since the
            // request. Without one there is no store to merge into, and the pull still has to be
            // ended.
            ObjectContext* context = General::moc();
            if (!context) {
                endPull();
                return;
            }
            // Merged off the main thread; the window takes the saved lines in when it ends.
            auto* operation =
                new BankSyncPullOperation(context->store().shared_from_this(), reply.toObject());
            // Owned by the application until it reports, so that a quit waits for its thread.
            operation->setParent(QCoreApplication::instance());
            QObject::connect(operation, &BankSyncPullOperation::finished, QCoreApplication::instance(),
                             [operation](const BankSyncPullResult& result,
                                         const std::optional<SaveNotification>& saved,
                                         const QString& failure) {
                                 // Not a plain delete: the operation is still emitting the signal
                                 // handled here. Its destructor also waits for the merge thread.
                                 operation->deleteLater();
                                 endMerge(result, saved, failure);
                             });
            // Returns without waiting for the merge; control comes back through the handler above.
            operation->start();
        },
        [](const QString&) { endPull(); }, nullptr);
}

void BankSyncAPI::fetchAllItems(std::function<void(const QList<LinkedBankEntry>&)> completion,
                                Failure failure, QObject* receiver) {
    postToServer(
        QStringLiteral("/plaid/all_items_for_user"), {}, Expected::Array,
        [completion](const QJsonValue& reply) {
            QList<LinkedBankEntry> banks;
            for (const QJsonValue& value : reply.toArray()) {
                // One unusable entry does not cost the others: of three entries with one
                // unreadable, two reach the completion. If none is left, the completion still
                // runs, with an empty list.
                if (std::optional<LinkedBankEntry> bank = LinkedBankEntry::fromJson(value))
                    banks.append(*bank);
                else
                    qWarning().noquote()
                        << QStringLiteral("WARNING: a linked bank without accounts is skipped");
            }
            completion(banks);
        },
        std::move(failure), receiver);
}

void BankSyncAPI::hasAlreadyAddedBank(const QString& institutionID, const QStringList& accountMasks,
                                      std::function<void(bool)> completion, Failure failure,
                                      QObject* receiver) {
    const QJsonObject body{{QStringLiteral("institution_id"), institutionID},
                           {QStringLiteral("account_masks"), jsonArray(accountMasks)}};
    postToServer(
        QStringLiteral("/plaid/bank_already_added"), body, Expected::Object,
        [completion](const QJsonValue& reply) {
            // A missing key or a value that is no boolean reads as false, that is, as not yet
            // added.
            completion(reply.toObject().value(QStringLiteral("has_been_added")).toBool());
        },
        std::move(failure), receiver);
}

void BankSyncAPI::postPublicToken(const QString& publicToken,
                                  std::function<void(bool, const QList<AccountHash>&)> completion,
                                  Failure failure, QObject* receiver) {
    const QJsonObject body{{QStringLiteral("public_token"), publicToken}};
    // The failure handler is both captured and passed on: send uses it for what goes wrong before
    // the reply is read, the lambda for a reply that lacks what is needed. One request never uses
    // both.
    postToServer(
        QStringLiteral("/plaid/get_access_token"), body, Expected::Object,
        [completion, failure](const QJsonValue& value) {
            const QJsonObject reply = value.toObject();
            // Only the value true ends here. If the key is there with another value, the reply is
            // a failure below, even beside a list of accounts; without the key, an array of
            // accounts is required.
            if (reply.value(QStringLiteral("bank_already_added")).toBool()) {
                completion(true, {});
                return;
            }
            const QJsonValue accounts = reply.value(QStringLiteral("accounts"));
            // Neither an added bank nor its accounts: nothing to go on with, and saying so beats waiting.
            if (reply.contains(QStringLiteral("bank_already_added")) || !accounts.isArray()) {
                qWarning().noquote() << QStringLiteral("Token exchange: the reply names no accounts");
                if (failure)
                    failure(QStringLiteral("The bank-sync server did not list the bank's accounts."));
                return;
            }
            QList<AccountHash> hashes;
            for (const QJsonValue& account : accounts.toArray()) {
                if (std::optional<AccountHash> hash = AccountHash::fromJson(account))
                    hashes.append(*hash);
                else
                    qWarning().noquote() << QStringLiteral("WARNING: an account without an ID is skipped");
            }
            // The list can be empty, when the array was empty or each account in it was skipped.
            completion(false, hashes);
        },
        failure, receiver);
}

void BankSyncAPI::getLinkTokenForCountry(const QString& countryCode,
                                         std::function<void(const QString&)> completion, Failure failure,
                                         QObject* receiver) {
    const QJsonObject body{{QStringLiteral("country_code"), countryCode}};
    // The closing false keeps the account IDs out of this body; the database's ID still goes with
    // it.
    postToServer(
        QStringLiteral("/plaid/create_link_token"), body, Expected::Object,
        [completion, failure](const QJsonValue& value) {
            const QJsonValue token = value.toObject().value(QStringLiteral("link_token"));
            // An empty token is treated like a missing one, so the completion can count on a text
            // that is not empty.
            if (!token.isString() || token.toString().isEmpty()) {
                qWarning().noquote() << QStringLiteral("Link token not found");
                if (failure)
                    failure(QStringLiteral("The bank-sync server sent no link token."));
                return;
            }
            completion(token.toString());
        },
        failure, receiver, false);
}

// ---- The aggregator

std::optional<HttpTransport::Request> BankSyncAPI::plaidRequest(const QString& path,
                                                                const QJsonObject& params) {
    const QString host = plaidAPIHost();
    const QString clientID = UserDefaults::standard().stringForKey(plaidClientIDKey).trimmed();
    if (host.isEmpty() || clientID.isEmpty())
        return std::nullopt;
    // The secret is asked for only when the address and the client ID are set, so an installation
    // without them does not turn to the keyring.
    const QString secret = ServiceSettings::token(plaidSecretTokenName);
    if (secret.isEmpty())
        return std::nullopt;
    QJsonObject body = params;
    // Added to a copy after the parameters, so these two replace any of the same name.
    body.insert(QStringLiteral("client_id"), clientID);
    body.insert(QStringLiteral("secret"), secret);
    return jsonPost(QUrl(host + path), body);
}

void BankSyncAPI::getPublicTokenForAccessToken(const QString& accessToken,
                                               std::function<void(const QString&)> completion,
                                               Failure failure, QObject* receiver) {
    if (!receiver)
        receiver = QCoreApplication::instance();
    const std::optional<HttpTransport::Request> request = plaidRequest(
        QStringLiteral("/item/public_token/create"), {{QStringLiteral("access_token"), accessToken}});
    if (!request) {
        qWarning().noquote() << QStringLiteral(
            "Bank sync: the aggregator's address or credentials are not set");
        failLater(
            receiver, failure,
            QStringLiteral("Signing in to the bank again is not available: the bank-data service is not "
                           "set up in this installation."));
        return;
    }
    // Goes straight to send: postToServer would address the maker's server and add the database's
    // and accounts' IDs, which this request does without.
    send(
        *request, Expected::Object,
        [completion, failure](const QJsonValue& value) {
            const QJsonValue token = value.toObject().value(QStringLiteral("public_token"));
            if (!token.isString() || token.toString().isEmpty()) {
                qWarning().noquote() << QStringLiteral("Public token not found");
                if (failure)
                    failure(QStringLiteral("The bank-data service sent no sign-in token."));
                return;
            }
            completion(token.toString());
        },
        failure, receiver);
}

// Replaces all the hooks together. One left empty in the new value is cleared: for save that
// brings back the plain save of the context, for the other two that nothing happens.
void BankSyncAPI::setHooks(Hooks value) {
    hooks() = std::move(value);
}

void BankSyncAPI::setTimeout(std::chrono::milliseconds value) {
    timeout() = value;
}
