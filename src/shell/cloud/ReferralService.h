#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Asks the maker's server to send referral-programme information to an e-mail address (POST
// "/users/request_referral_info" with {"email", "database_id"}). The handler runs once on the receiver's
// thread with an error text, or with none on success; with no server address set it gets the sending
// error. Callers pass the install identifier as `databaseId`: the database identifier never leaves the
// machine.
class ReferralService {
public:
    using Handler = std::function<void(const std::optional<QString>& error)>;
    static void requestReferralInfo(const QString& email, const QString& databaseId, Handler handler,
                                    QObject* receiver = nullptr);
};
