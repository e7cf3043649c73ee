#include "import/BankImportOperation.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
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

bool BankImportOperation::reportProgress(qint64 value, qint64 maximum) {
    if (abortImport_)
        return false;
    // A value to set, never an increment: updates may be left out, here about two hundred per import.
    const qint64 step = std::max<qint64>(1, maximum / 200);
    if (value == maximum || value == 0 || lastReported_ < 0 || value - lastReported_ >= step) {
        lastReported_ = value;
        post([this, value, maximum] { emit progressChanged(value, maximum); });
    }
    return true;
}

void BankImportOperation::import() {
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
    std::optional<SaveNotification> saved;
    const ObjectContext* own = context.get();
    const quint64 listener = store_->addSaveListener([&saved, own](const SaveNotification& notification) {
        if (notification.context == own)
            saved = notification;
    });
    auto endListening = qScopeGuard([&] { store_->removeSaveListener(listener); });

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
    BankImportResult result;
    try {
        result.counts =
            BankMerge::importTransactions(*account, dictionary_, [this](qint64 handled, qint64 total) {
                return reportProgress(handled, total);
            });
    } catch (const ImportException& exception) {
        fail(exception);
        return;
    } catch (const std::exception& exception) {
        fail(ImportException(QStringLiteral("NSGenericException"), QString::fromUtf8(exception.what())));
        return;
    }
    // The last chance to stop: after this the save is the person's, whole.
    if (abortImport_) {
        fail(ImportAbort());
        return;
    }
    post([this] {
        emit progressLabelChanged(QStringLiteral("Saving changes..."));
        emit progressChanged(0, 0);
    });
    if (context->hasChanges() && !context->save(&error)) {
        // The error may quote bank values: its text goes to the debug log only.
        qWarning().noquote() << "WARNING: the imported bank lines could not be saved";
        qDebug().noquote() << error.localizedDescription;
        context->rollback();
        post([this] { emit saveFailed(QStringLiteral("An error occurred while saving imported data.")); });
        return;
    }
    result.notification = saved;
    post([this, result] { emit finished(result); });
}
