#pragma once

#include "import/banksync/AccountHash.h"
#include "import/banksync/LinkedBankEntry.h"
#include "platform/net/HttpTransport.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// The client of bank synchronisation ("Direct Connect"). The maker's server keeps the links between this
// database (named by Global::databaseID) and the user's banks at the aggregator, and relays every
// operation: link tokens, the token exchange after a bank was connected, the list of linked banks and the
// pull of new bank lines. One request goes to the aggregator itself: a public token for signing in to a
// bank again. Locally only each linked account's aggregator account ID is stored.
//
// Every request is a JSON POST with a time-out; the answer is handled on the receiver's thread (the main
// thread) and dropped when the receiver is gone. A request that cannot be answered as asked (no server
// address set, no answer in time, a transport failure, an HTTP error status, a reply that is no JSON or
// not of the expected type, or the server's error object) calls the failure handler once with a text for
// the person, and never the completion; it changes no data. Log lines name the failure and the path,
// never a token, a secret, an identifier or a reply body.
//
// Class operations only; main thread only.
class BankSyncAPI {
public:
    using Failure = std::function<void(const QString& reason)>;

    // ---- Settings (user defaults; empty by default, and then nothing is sent)
    static inline const QString plaidAPIHostKey = QStringLiteral("DLPlaidAPIHost");     // "https://host"
    static inline const QString plaidLinkHostKey = QStringLiteral("DLPlaidLinkHost");   // a host name
    static inline const QString plaidClientIDKey = QStringLiteral("DLPlaidClientID");   // 24 hex digits
    static inline const QString plaidPublicKeyKey = QStringLiteral("DLPlaidPublicKey"); // 30 hex digits
    // The client secret lives in the keyring (ServiceSettings::token), never in the settings file.
    static inline const QString plaidSecretTokenName = QStringLiteral("plaid-client-secret");

    // The maker's server's base address (the one the server client uses); empty when unset.
    static QString serverHost();
    // The aggregator's API base address; empty when unset.
    static QString plaidAPIHost();
    // The host of the aggregator's hosted link pages; empty when unset.
    static QString plaidLinkHost();

    // ---- Linked accounts
    // The plaidAccountID of every linked account of the main context (fetch order), then every ID being
    // linked.
    static QStringList plaidAccountIDs();
    static QStringList linkedPlaidAccountIDs();
    static bool hasConnectedAccounts();
    // The aggregator account IDs of a bank being linked, and of accounts just unlinked in the settings:
    // sent with every request so that the server still serves them. One list for the whole run.
    static QStringList& plaidAccountIDsBeingLinked();

    // ---- Requests to the maker's server
    // Pulls new bank lines for the linked accounts and merges them (BankMerge) on a thread and context of
    // their own (BankSyncPullOperation); the main context then takes the saved lines in and saves through
    // the save hook, and the tell hook tells the person of lines that were not imported. Failures of the
    // request are only logged: the next activation pulls again. One pull runs at a time: one asked for
    // while another runs follows it.
    static void fetchFromBank();
    static void fetchAllItems(std::function<void(const QList<LinkedBankEntry>& banks)> completion,
                              Failure failure, QObject* receiver = nullptr);
    static void hasAlreadyAddedBank(const QString& institutionID, const QStringList& accountMasks,
                                    std::function<void(bool hasBeenAdded)> completion, Failure failure,
                                    QObject* receiver = nullptr);
    // The token exchange after the link page connected a bank: either the bank was already added to
    // this database, or the bank's accounts. A reply with neither is a failure.
    static void
    postPublicToken(const QString& publicToken,
                    std::function<void(bool bankAlreadyAdded, const QList<AccountHash>& accounts)> completion,
                    Failure failure, QObject* receiver = nullptr);
    static void getLinkTokenForCountry(const QString& countryCode,
                                       std::function<void(const QString& linkToken)> completion,
                                       Failure failure, QObject* receiver = nullptr);

    // ---- The aggregator
    // A POST to the aggregator's API base address and the path with the client identifier and secret
    // joined to the parameters; none while the address, the identifier or the secret is not set.
    static std::optional<HttpTransport::Request> plaidRequest(const QString& path, const QJsonObject& params);
    // A public token for the link of the access token (for signing in again). The failure says so when
    // the aggregator's settings are missing.
    static void getPublicTokenForAccessToken(const QString& accessToken,
                                             std::function<void(const QString& publicToken)> completion,
                                             Failure failure, QObject* receiver = nullptr);

    // ---- What the pull does after merging, set by the application (the central save, the sidebar's
    // reload, an alert); by default the main context is saved and nothing is reloaded or told.
    struct Hooks {
        std::function<void()> save;
        std::function<void()> reloadSourceList;
        std::function<void(const QString& message, const QString& informativeText)> tell;
    };
    static void setHooks(Hooks hooks);
    // Tests: the time-out of every request (and the default back).
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);
    static void setTimeout(std::chrono::milliseconds timeout);
};
