#include "platform/keychain/KeyringPasswordStore.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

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

// Every job runs on this one thread, which lives as long as the process. The Secret Service library
// keeps one connection for the process and answers on the loop of the thread that made it: jobs from
// threads that come and go (the launch reads the lock on one) would leave later answers waiting on a loop
// that is gone.
QObject& keyringThread() {
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("Keyring"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return *context;
}

// One call: its answer, and the loop of the caller while it waits for it.
struct Call {
    std::mutex mutex;
    std::optional<PasswordStore::Result> result;
    QEventLoop* waiting = nullptr;
};

// Makes and starts the job on the keyring's thread and waits for its answer, running the calling thread's
// event loop meanwhile (but no input). A job that outlives `timeout` finishes unheard and deletes itself.
template <typename MakeJob, typename OnFinished>
PasswordStore::Result runJob(MakeJob makeJob, std::chrono::milliseconds timeout, OnFinished onFinished) {
    auto call = std::make_shared<Call>();
    QEventLoop loop;
    {
        const std::lock_guard lock(call->mutex);
        call->waiting = &loop;
    }
    QMetaObject::invokeMethod(&keyringThread(), [call, makeJob, onFinished] {
        auto* job = makeJob();
        job->setAutoDelete(true);
        // The keyring only: never the library's plain-file fallback.
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [call, job, onFinished](QKeychain::Job*) {
            PasswordStore::Result result = resultOf(*job);
            if (result.ok())
                onFinished(*job, result);
            const std::lock_guard lock(call->mutex);
            call->result = std::move(result);
            if (call->waiting)
                QMetaObject::invokeMethod(call->waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        job->start();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const std::lock_guard lock(call->mutex);
    call->waiting = nullptr; // a quit posted meanwhile goes with the loop
    return call->result.value_or(PasswordStore::Result{
        PasswordStore::Status::Unavailable, {}, QStringLiteral("The keyring did not answer in time.")});
}

} // namespace

KeyringPasswordStore::KeyringPasswordStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

PasswordStore::Result KeyringPasswordStore::read(const QString& service, const QString& account) {
    return runJob(
        [service, account] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        timeout_, [](QKeychain::ReadPasswordJob& done, Result& result) { result.secret = done.textData(); });
}

PasswordStore::Result KeyringPasswordStore::write(const QString& service, const QString& account,
                                                  const QString& secret) {
    return runJob(
        [service, account, secret] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setTextData(secret);
            return job;
        },
        timeout_, [](QKeychain::WritePasswordJob&, Result&) {});
}

PasswordStore::Result KeyringPasswordStore::remove(const QString& service, const QString& account) {
    Result result = runJob(
        [service, account] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(account);
            return job;
        },
        timeout_, [](QKeychain::DeletePasswordJob&, Result&) {});
    if (result.status == Status::NotFound)
        return {};
    return result;
}
