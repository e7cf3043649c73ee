#include "import/BankImportOperation.h"

#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "import/PartsTakeBack.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

BankImportOperation::BankImportOperation(std::shared_ptr<PersistentStore> store, ObjectID accountID,
                                         ActivityDictionary dictionary)
    : store_(std::move(store)), accountID_(std::move(accountID)), dictionary_(std::move(dictionary)) {}

BankImportOperation::~BankImportOperation() {
    if (thread_) {
        abortImport_ = true;
        thread_->wait();
        delete thread_;
    }
}

void BankImportOperation::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] { import(); });
    thread_->setObjectName(QStringLiteral("BankImportOperation"));
    thread_->start();
}

void BankImportOperation::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void BankImportOperation::reportProgress(qint64 value, qint64 maximum) {
    // A value to set, never an increment: updates may be left out, here about two hundred per import.
    const qint64 step = std::max<qint64>(1, maximum / 200);
    if (value == maximum || value == 0 || lastReported_ < 0 || value - lastReported_ >= step) {
        lastReported_ = value;
        post([this, value, maximum] { emit progressChanged(value, maximum); });
    }
}

void BankImportOperation::import() {
    SaveNotification earlier;
    const bool clear = ImportJournal::takeBackBeforeImport(*store_, earlier);
    if (!earlier.inserted.isEmpty() || !earlier.updated.isEmpty() || !earlier.deleted.isEmpty())
        post([this, earlier] { emit earlierImportTakenBack(earlier); });
    if (!clear) {
        post([this] { emit saveFailed(ImportJournal::earlierImportNotTakenBackMessage(), std::nullopt); });
        return;
    }
    Error error;
    std::unique_ptr<ObjectContext> context = store_->newContext(&error);
    if (!context) {
        const ImportException failure(QStringLiteral("NSInternalInconsistencyException"),
                                      error.localizedDescription);
        post([this, failure] { emit failed(failure, QString()); });
        return;
    }
    // The context ends with the import: nothing it did can be undone, so it keeps no undo actions.
    context->undoManager().disableUndoRegistration();
    auto* account = static_cast<Account*>(context->existingObject(accountID_));
    const auto fail = [&](const ImportException& exception) {
        const QString dateOrder = account ? account->qifDateOrder() : QString();
        context->rollback();
        post([this, exception, dateOrder] { emit failed(exception, dateOrder); });
    };
    if (!account) {
        fail(ImportException(QStringLiteral("NSInternalInconsistencyException"),
                             QStringLiteral("The account to import into no longer exists.")));
        return;
    }
    const qint64 lines = dictionary_.accounts.isEmpty() ? 0 : dictionary_.accounts.first().lines().size();
    post([this, lines] {
        emit progressLabelChanged(QStringLiteral("Importing %1 transactions...").arg(lines));
        emit progressChanged(0, lines);
    });
    // Saved in parts as the lines are merged, so that no commit keeps a save of the window waiting;
    // taken back out when the merge ends before its end, so that the person gets the file whole or not.
    PartsTakeBack takeBack;
    takeBack.rememberStartBalance(*account);
    ImportJournal journal(
        *context, fileName_.isEmpty() ? QStringLiteral("a bank file") : QFileInfo(fileName_).fileName(),
        takeBack);
    CommitInParts parts(*context);
    parts.keepJournal(&journal);
    const auto undoParts = [&] { return takeBack.undo(*context, parts, {}, &journal); };
    const auto notSaved = [&] {
        // The error may quote bank values: its text goes to the debug log only.
        qWarning().noquote() << "WARNING: the imported bank lines could not be saved";
        qDebug().noquote() << parts.error()->localizedDescription;
        QString message = QStringLiteral("An error occurred while saving imported data.");
        std::optional<SaveNotification> partSaved;
        if (!undoParts()) {
            message += QStringLiteral(" Part of the file was saved; it is taken back before the next "
                                      "import, or when Tovalinder next starts.");
            partSaved = parts.saved();
        }
        post([this, message, partSaved] { emit saveFailed(message, partSaved); });
    };
    const auto stop = [&](const ImportException& exception) {
        const QString dateOrder = account->qifDateOrder();
        if (!undoParts()) {
            // What could not be taken back is the person's now, as if the import had ended there.
            post([this, partSaved = parts.saved()] {
                emit saveFailed(QStringLiteral("The import could not be stopped whole. Part of the file was "
                                               "saved; it is taken back before the next import, or when "
                                               "Tovalinder next starts."),
                                partSaved);
            });
            return;
        }
        post([this, exception, dateOrder] { emit failed(exception, dateOrder); });
    };
    BankImportResult result;
    try {
        result.counts = BankMerge::importTransactions(
            *account, dictionary_,
            [&](qint64 handled, qint64 total) {
                if (abortImport_)
                    return false;
                reportProgress(handled, total);
                return parts.unitDone();
            },
            [&](const QList<Transaction*>& pending) { takeBack.rememberMatchable(pending); });
    } catch (const ImportException& exception) {
        if (parts.error())
            notSaved();
        else
            stop(exception);
        return;
    } catch (const std::exception& exception) {
        stop(ImportException(QStringLiteral("NSGenericException"), QString::fromUtf8(exception.what())));
        return;
    }
    // The last chance to stop: after this the rest is saved, and the import is the person's, whole.
    if (abortImport_) {
        stop(ImportAbort());
        return;
    }
    post([this] {
        emit progressLabelChanged(QStringLiteral("Saving changes..."));
        emit progressChanged(0, 0);
    });
    if (!parts.finish()) {
        notSaved();
        return;
    }
    longestCommitNs_ = parts.longestCommitNs();
    if (parts.partsCommitted() > 0)
        result.notification = parts.saved();
    post([this, result] { emit finished(result); });
}
