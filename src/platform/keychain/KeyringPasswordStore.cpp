#include "platform/keychain/KeyringPasswordStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

PasswordStore::Result resultOf(QKeychain::Job& job) {
    using PS = PasswordStore;
    switch (job.error()) {
    case QKeychain::NoError:
        return {PS::Status::Ok, {}, {}};
    case QKeychain::EntryNotFound:
        return {PS::Status::NotFound, {}, job.errorString()};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    // The Secret Service backend reports an unreachable bus, a locked collection or a dismissed prompt
    // this way: the keyring cannot be used now.
    case QKeychain::OtherError:
        return {PS::Status::Unavailable, {}, job.errorString()};
    default:
        return {PS::Status::Failed, {}, job.errorString()};
    }
}

// Starts the job and waits for it. The job deletes itself when it finishes, also after a time-out, when
// nothing here touches it any more.
template <typename JobType, typename OnFinished>
PasswordStore::Result runJob(JobType* job, std::chrono::milliseconds timeout, OnFinished onFinished) {
    job->setAutoDelete(true);
    // The keyring only: never the library's plain-file fallback.
    job->setInsecureFallback(false);
    PasswordStore::Result result{
        PasswordStore::Status::Unavailable, {}, QStringLiteral("The keyring did not answer in time.")};
    QEventLoop loop;
    QPointer<JobType> guard(job);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        result = resultOf(*job);
        if (result.ok())
            onFinished(*job, result);
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (guard)
        QObject::disconnect(guard, nullptr, &loop, nullptr);
    return result;
}

} // namespace

KeyringPasswordStore::KeyringPasswordStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

PasswordStore::Result KeyringPasswordStore::read(const QString& service, const QString& account) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return runJob(job, timeout_,
                  [](QKeychain::ReadPasswordJob& done, Result& result) { result.secret = done.textData(); });
}

PasswordStore::Result KeyringPasswordStore::write(const QString& service, const QString& account,
                                                  const QString& secret) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(secret);
    return runJob(job, timeout_, [](QKeychain::WritePasswordJob&, Result&) {});
}

PasswordStore::Result KeyringPasswordStore::remove(const QString& service, const QString& account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    Result result = runJob(job, timeout_, [](QKeychain::DeletePasswordJob&, Result&) {});
    if (result.status == Status::NotFound)
        return {};
    return result;
}
