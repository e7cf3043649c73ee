#include "import/banksync/BankSyncPullOperation.h"

#include "import/BankMerge.h"
#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "import/PartsTakeBack.h"
#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QThread>

BankSyncPullOperation::BankSyncPullOperation(std::shared_ptr<PersistentStore> store, QJsonObject reply)
    : store_(std::move(store)), reply_(std::move(reply)) {}

BankSyncPullOperation::~BankSyncPullOperation() {
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void BankSyncPullOperation::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] { merge(); });
    thread_->setObjectName(QStringLiteral("BankSyncPullOperation"));
    thread_->start();
}

void BankSyncPullOperation::merge() {
    const auto report = [this](const BankSyncPullResult& result, const std::optional<SaveNotification>& saved,
                               const QString& failure) {
        QMetaObject::invokeMethod(
            this, [this, result, saved, failure] { emit finished(result, saved, failure); },
            Qt::QueuedConnection);
    };
    // What an earlier import left when its own take-back failed goes first; the main context takes it in.
    SaveNotification earlier;
    const bool clear = ImportJournal::takeBackBeforeImport(*store_, earlier);
    const bool anyEarlier =
        !earlier.inserted.isEmpty() || !earlier.updated.isEmpty() || !earlier.deleted.isEmpty();
    if (!clear) {
        report({}, anyEarlier ? std::optional<SaveNotification>(earlier) : std::nullopt,
               ImportJournal::earlierImportNotTakenBackMessage());
        return;
    }
    Error error;
    std::unique_ptr<ObjectContext> context = store_->newContext(&error);
    if (!context) {
        qWarning().noquote() << QStringLiteral("WARNING: the bank-sync pull could not open the store: %1")
                                    .arg(error.localizedDescription);
        report({}, anyEarlier ? std::optional<SaveNotification>(earlier) : std::nullopt,
               QStringLiteral("The bank lines could not be merged: the store could not be "
                              "opened."));
        return;
    }
    // The context ends with the merge: nothing it did can be undone here, so it keeps no undo actions.
    context->undoManager().disableUndoRegistration();
    // What the merge may change of each linked account named, to take a pull that fails part-way back out
    // whole: a first import's start balance is right only with all of its lines.
    PartsTakeBack takeBack;
    for (auto entry = reply_.constBegin(); entry != reply_.constEnd(); ++entry)
        if (Account* account = Account::findFirstByPredicate(
                Predicate::equal(QStringLiteral("plaidAccountID"), entry.key()), *context))
            takeBack.rememberBankMerge(*account);
    BankSyncPullResult result;
    QString failure;
    std::optional<SaveNotification> saved;
    {
        // Every part, and every account's own save in the merge, is noted in the store; the note goes with
        // the last commit, so that a pull the process did not live to end is taken back at the next open.
        ImportJournal journal(*context, QStringLiteral("the lines from your bank"), takeBack);
        CommitInParts parts(*context);
        parts.keepJournal(&journal);
        result = BankMerge::importPlaidTransactions(reply_, *context, {}, [&parts] { parts.unitDone(); });
        bool takenBack = true;
        if (!parts.finish()) {
            // The error may quote bank values: its text goes to the debug log only.
            qWarning().noquote() << "WARNING: the bank-sync lines could not be saved";
            qDebug().noquote() << parts.error()->localizedDescription;
            takenBack = takeBack.undo(*context, parts, {}, &journal);
            failure = takenBack ? QStringLiteral("The lines from your bank could not be saved; none of this "
                                                 "pull was imported.")
                                : QStringLiteral("The lines from your bank could not all be saved; what was "
                                                 "saved of this pull is taken back before the next import, "
                                                 "or when Tovalinder next starts.");
        }
        // The merge saves each account's last lines itself, outside the parts' count. What was taken back
        // left the store as the main context knows it.
        const SaveNotification& all = parts.saved();
        const bool anySaved = !all.inserted.isEmpty() || !all.updated.isEmpty() || !all.deleted.isEmpty();
        if (anySaved && (failure.isEmpty() || !takenBack))
            saved = all;
        if (anyEarlier) {
            // Before this pull's own changes: what it inserts is no longer deleted when the two are merged.
            SaveNotification both = earlier;
            if (saved)
                both.append(*saved);
            saved = both;
        }
        longestCommitNs_ = parts.longestCommitNs();
    }
    report(result, saved, failure);
}
