#include "import/ImportOperation.h"

#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "import/PartsTakeBack.h"

#include "import/QIFReader.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/PlainSplit.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"
#include "model/helpers/ArrayExtensions.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/TextFolding.h"
#include "platform/foundation/UserLocale.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

QString sample(const QString& text) {
    return ImportException::excerpt(text);
}

// Absent, empty or white space only.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

bool isTransferText(const QString& category) {
    return category.size() >= 2 && category.startsWith(u'[') && category.endsWith(u']');
}

// Rows for every record the lines will make, taken at once (a line of several splits makes a split set
// and a split each, and one more for what they leave of its amount).
void reserveRowsFor(ObjectContext& context, const QList<const AccountLine*>& lines) {
    qint64 splitSets = 0;
    qint64 splits = 0;
    for (const AccountLine* line : lines)
        if (line->splits.size() > 1) {
            ++splitSets;
            splits += line->splits.size() + 1;
        }
    context.reserveRowsForInserts(Transaction::entityName(), lines.size());
    context.reserveRowsForInserts(SplitSet::entityName(), splitSets);
    context.reserveRowsForInserts(Split::entityName(), splits);
}

} // namespace

// The state of one run, on the worker's thread: its context and what it made.
struct ImportOperation::Run {
    std::unique_ptr<ObjectContext> context;
    CommitInParts* parts = nullptr; // saves what is made in parts as the lines go
    std::optional<DateOrder> order;
    QHash<QString, CategoryDL*> categoriesByFoldedName;
    QHash<QString, CategoryDL*> categoriesByName; // as the file writes them: each name is folded once
    CategoryDL* transferCategory = nullptr;
    ImportOperationResult result;
    QList<Transaction*> transactionsAdded;
    QList<Account*> accountsAdded;
    QList<CategoryDL*> categoriesAdded;
};

ImportOperation::ImportOperation(std::shared_ptr<PersistentStore> store, QString qifFileName)
    : store_(std::move(store)), fileName_(std::move(qifFileName)) {}

ImportOperation::ImportOperation(std::shared_ptr<PersistentStore> store,
                                 AccountDictionary csvAccountDictionary)
    : store_(std::move(store)), accountDictionary_(std::move(csvAccountDictionary)) {}

ImportOperation::~ImportOperation() {
    if (thread_) {
        abortImport_ = true;
        thread_->wait();
        delete thread_;
    }
}

void ImportOperation::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] { import(); });
    thread_->setObjectName(QStringLiteral("ImportOperation"));
    thread_->start();
}

void ImportOperation::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void ImportOperation::checkAbort() const {
    if (abortImport_)
        throw ImportAbort();
}

void ImportOperation::reportProgress(qint64 value, qint64 maximum) {
    // A value to set, never an increment: updates may be left out, here about two hundred per import.
    const qint64 step = std::max<qint64>(1, maximum / 200);
    if (value != maximum && value != 0 && lastReported_ >= 0 && std::abs(value - lastReported_) < step)
        return;
    lastReported_ = value;
    lastMaximum_ = maximum;
    post([this, value, maximum] { emit progressChanged(value, maximum); });
}

void ImportOperation::import() {
    // The answer goes once the run's context is gone: the window deletes the operation as soon as it has
    // the answer, waiting for its thread, and a context of a large import takes a while to take down.
    post(importAndAnswer());
}

std::function<void()> ImportOperation::importAndAnswer() {
    // What an earlier import left when its own take-back failed goes first: this import could otherwise
    // take that import's lines for the account's own (an account with lines gets no opening balance).
    SaveNotification earlier;
    const bool clear = ImportJournal::takeBackBeforeImport(*store_, earlier);
    if (!earlier.inserted.isEmpty() || !earlier.updated.isEmpty() || !earlier.deleted.isEmpty())
        post([this, earlier] { emit earlierImportTakenBack(earlier); });
    if (!clear)
        return [this] { emit saveFailed(ImportJournal::earlierImportNotTakenBackMessage()); };
    Run run;
    Error error;
    run.context = store_->newContext(&error);
    if (!run.context) {
        const ImportException failure(QStringLiteral("NSInternalInconsistencyException"),
                                      error.localizedDescription);
        return [this, failure] { emit failed(failure); };
    }
    // The context ends with the import and what it saved is taken back by PartsTakeBack, never by undo:
    // it keeps no undo action (one per value set, a closure and a copy of the value each).
    run.context->undoManager().disableUndoRegistration();
    // Saved in parts as the lines go, so that no commit keeps a save of the window waiting; taken back out
    // when the import ends before its end, so that a retry starts from the store as it was.
    PartsTakeBack takeBack;
    if (ManagedObject* target =
            targetAccountID_.isNull() ? nullptr : run.context->existingObject(targetAccountID_))
        takeBack.remember(*target, {QStringLiteral("startBalance"), QStringLiteral("startBalanceDate")});
    // Every part notes itself in the store, so that parts a crash leaves are taken back at the next open.
    ImportJournal journal(*run.context, displayName(), takeBack);
    CommitInParts parts(*run.context, CommitInParts::Lock::ForTheWrites);
    parts.keepJournal(&journal);
    run.parts = &parts;
    // Taking back many saved parts takes a while: the person is told at once that the import stops, and
    // the bar goes back as the lines are taken out.
    const auto takeBackParts = [&](const QString& label, bool aborted) {
        if (aborted || parts.partsCommitted() > 0)
            post([this, label] {
                emit stopping();
                emit progressLabelChanged(label);
            });
        // The bar goes back from where the import left it to nothing.
        const qint64 reached = std::max<qint64>(lastReported_, 0);
        const qint64 lines = lastMaximum_ > 0 ? lastMaximum_ : 1;
        return takeBack.undo(
            *run.context, parts,
            [this, reached, lines](qint64 done, qint64 total) {
                reportProgress(reached * (total - done) / std::max<qint64>(total, 1), lines);
            },
            &journal);
    };
    const auto notSaved = [&] {
        // The error may quote imported values: its text goes to the debug log only.
        qWarning().noquote() << "WARNING: the imported data could not be saved";
        qDebug().noquote() << parts.error()->localizedDescription;
        takeBackParts(QStringLiteral("Removing the lines saved so far..."), false);
        return std::function<void()>(
            [this] { emit saveFailed(QStringLiteral("An error occurred while saving imported data.")); });
    };
    const auto stop = [&](const ImportException& exception) -> std::function<void()> {
        const bool aborted = exception.name() == QLatin1String("Abort");
        if (!takeBackParts(aborted ? QStringLiteral("Cancelling...")
                                   : QStringLiteral("Removing the lines saved so far..."),
                           aborted))
            return
                [this] { emit saveFailed(QStringLiteral("An error occurred while saving imported data.")); };
        return [this, exception] { emit failed(exception); };
    };

    try {
        // Every category is known before the first insert, so lines never query the store again.
        for (CategoryDL* category : CategoryDL::allInContext(*run.context))
            run.categoriesByFoldedName.insert(TextFolding::fold(category->name()), category);
        if (accountDictionary_)
            importCSVIntoContext(run);
        else if (!targetAccountID_.isNull())
            importSingleAccountFileIntoContext(run);
        else
            importFileIntoContext(run);
    } catch (const ImportException& exception) {
        return parts.error() ? notSaved() : stop(exception);
    } catch (const std::exception& exception) {
        return stop(
            ImportException(QStringLiteral("NSGenericException"), QString::fromUtf8(exception.what())));
    }

    post([this] {
        emit progressLabelChanged(QStringLiteral("Saving changes..."));
        emit progressChanged(0, 0);
    });
    if (!parts.commitRest())
        return notSaved();
    ImportOperationResult result;
    for (const Transaction* transaction : run.transactionsAdded)
        result.transactionsAdded.append(transaction->objectID());
    for (const Account* account : run.accountsAdded)
        result.accountsAdded.append(account->objectID());
    for (const CategoryDL* category : run.categoriesAdded)
        result.categoriesAdded.append(category->objectID());
    result.numberOfTransactionsAdded = run.transactionsAdded.size();
    // Every record is saved: they are destroyed on a thread of their own while the log goes to the disk.
    // (A take-back after a failed flush finds them again in the store.)
    run.transactionsAdded.clear();
    run.accountsAdded.clear();
    run.categoriesAdded.clear();
    run.categoriesByFoldedName.clear();
    run.categoriesByName.clear();
    run.transferCategory = nullptr;
    std::thread disposal([records = run.context->releaseRecords()]() mutable { records.clear(); });
    const bool flushed = parts.finish();
    disposal.join();
    if (!flushed)
        return notSaved();
    if (parts.partsCommitted() > 0)
        result.notification = parts.saved();
    return [this, result] { emit finished(result); };
}

QString ImportOperation::displayName() const {
    const QString path = fileName_.isEmpty() ? sourceFileName_ : fileName_;
    return path.isEmpty() ? QStringLiteral("a file") : QFileInfo(path).fileName();
}

DateOrder ImportOperation::guessDateOrder(const QStringList& dateStrings, bool shouldAskForDateFormat,
                                          const DateOrderHints& hints) {
    const DateOrderGuess guess = DateParser::guessDateOrderWithConfidence(dateStrings);
    QVariantMap info{{QStringLiteral("sampleText"), sample(dateStrings.value(0))}};
    QStringList samples;
    for (const QString& text : DateParser::telltaleDateStrings(dateStrings))
        samples.append(sample(text));
    info.insert(QStringLiteral("samples"), samples);
    // When more than one order reads every date, any guess may be wrong for every line: the person
    // chooses, offered the order the file, the account or the region speaks for.
    if (guess.ambiguous) {
        info.insert(QStringLiteral("ambiguous"), true);
        if (const std::optional<DateOrderPreselection> preselected = DateParser::preselectedDateOrder(
                dateStrings, hints.written, hints.remembered, hints.region)) {
            info.insert(QStringLiteral("dateFormat"), dateOrderText(preselected->order));
            info.insert(QStringLiteral("ground"), int(preselected->ground));
        }
        throw DateFormatException(AskForDateFormat, info);
    }
    if (guess.order)
        info.insert(QStringLiteral("dateFormat"), dateOrderText(*guess.order));
    if (shouldAskForDateFormat)
        throw DateFormatException(AskForDateFormat, info);
    if (!guess.order)
        throw DateFormatException(DateFormatCannotBeDetermined, info);
    return *guess.order;
}

std::optional<DateOrder> ImportOperation::dateOrderFor(const QList<const AccountLine*>& lines,
                                                       DateOrderHints hints) const {
    if (userSelectedDateFormat_)
        return userSelectedDateFormat_;
    // Every date counts: one late "13/01/2023" is what tells day first from month first.
    QStringList texts;
    texts.reserve(lines.size());
    for (const AccountLine* line : lines)
        texts.append(line->dateString.value_or(QString()));
    if (texts.isEmpty())
        return std::nullopt;
    hints.region = DateParser::regionDateOrder(UserLocale::datesIdentifier());
    return guessDateOrder(texts, shouldAskForDateFormat_, hints);
}

QString ImportOperation::lookupAccountType(const std::optional<QString>& qifType) {
    if (qifType == QStringLiteral("Cash"))
        return QStringLiteral("cash");
    if (qifType == QStringLiteral("Bank"))
        return QStringLiteral("checking");
    if (qifType == QStringLiteral("CCard"))
        return QStringLiteral("credit_card");
    return QStringLiteral("other");
}

bool ImportOperation::isOpeningBalanceTransaction(const AccountLine& line, const QString& accountName) {
    return line.splits.size() == 1 && line.payee == QStringLiteral("Opening Balance") &&
           line.splits.first().category == QStringLiteral("[%1]").arg(accountName);
}

std::optional<QString> ImportOperation::titleFromTransferSplits(const QList<SplitRecord>& splits) {
    if (splits.isEmpty())
        return std::nullopt;
    QStringList names;
    Decimal sum;
    for (const SplitRecord& split : splits) {
        const QString category = split.category.value_or(QString());
        if (!isTransferText(category))
            return std::nullopt;
        const QString name = category.mid(1, category.size() - 2);
        if (!names.contains(name))
            names.append(name);
        sum += split.amount.value_or(Decimal());
    }
    if (names.size() == 1) {
        if (sum.isZero())
            return names.first();
        return (sum.isNegative() ? QStringLiteral("To %1") : QStringLiteral("From %1")).arg(names.first());
    }
    std::sort(names.begin(), names.end());
    return naturalLanguageList_dl(names);
}

CategoryDL* ImportOperation::categoryForName(Run& run, const std::optional<QString>& name) {
    if (!name || blank(*name))
        return nullptr;
    if (isTransferText(*name)) {
        if (!run.transferCategory) {
            bool didCreate = false;
            run.transferCategory = TransferSetting::defaultCategoryInContext(*run.context, &didCreate);
            if (didCreate)
                run.categoriesAdded.append(run.transferCategory);
        }
        return run.transferCategory;
    }
    if (CategoryDL* seen = run.categoriesByName.value(*name))
        return seen;
    const QString folded = TextFolding::fold(*name);
    CategoryDL* category = run.categoriesByFoldedName.value(folded);
    if (!category) {
        category = CategoryDL::insertInContext(*run.context);
        category->setName(*name);
        run.categoriesByFoldedName.insert(folded, category);
        run.categoriesAdded.append(category);
    }
    run.categoriesByName.insert(*name, category);
    return category;
}

Transaction* ImportOperation::createTransaction(Run& run, const AccountLine& line) {
    const QString dateText = line.dateString.value_or(QString());
    // The order is settled for every file with lines; a date text without three numbers raises here.
    const std::optional<Date> day =
        run.order ? DateParser::parseDate(dateText, *run.order) : std::optional<Date>();
    if (!day)
        throw DateFormatException(
            userSelectedDateFormat_ ? ParsingFailedWithSelectedDateFormat
                                    : ParsingFailedWithDetectedDateFormat,
            {{QStringLiteral("sampleText"), sample(dateText)},
             {QStringLiteral("dateFormat"), run.order ? dateOrderText(*run.order) : QString()}});
    if (line.splits.isEmpty())
        throw ImportException(QStringLiteral("NSInternalInconsistencyException"),
                              QStringLiteral("there should be at least one splits per transaction in the "
                                             "Account Dictionary"));

    Transaction* transaction = Transaction::insertInContext(*run.context, *day);
    // The amount comes first: the single-category setter builds its split from it.
    transaction->setAmount(line.amount);
    QString notes = line.memo.value_or(QString());
    transaction->setCheckNumber(line.checkNumber);
    transaction->setTitle(line.payee.value_or(QString()));
    if (line.splits.size() == 1) {
        transaction->setSingleCategory(categoryForName(run, line.splits.first().category));
    } else {
        QList<PlainSplit> parts;
        Decimal sum;
        for (const SplitRecord& split : line.splits) {
            const Decimal amount = split.amount.value_or(Decimal());
            parts.append(PlainSplit(categoryForName(run, split.category), amount));
            sum += amount;
            if (split.memo && !blank(*split.memo))
                notes = blank(notes) ? *split.memo : notes + QStringLiteral(" / ") + *split.memo;
        }
        if (sum != line.amount)
            parts.append(PlainSplit(nullptr, line.amount - sum));
        transaction->setMultipleCategoriesAndAmounts(parts);
    }
    transaction->setNotes(notes);
    if (blank(transaction->title()))
        if (const std::optional<QString> title = titleFromTransferSplits(line.splits))
            transaction->setTitle(*title);
    transaction->setIsFlagged(line.isPending);
    return transaction;
}

void ImportOperation::importLines(Run& run, Account& account, const QList<AccountLine>& lines,
                                  qint64& handled, qint64 total, OpeningBalance openingBalance) {
    bool hasOpeningBalance = false;
    std::optional<Date> earliest;
    const QString accountName = account.name();
    auto isOpeningBalance = [&](const AccountLine& line) {
        switch (openingBalance) {
        case OpeningBalance::OfThisAccount:
            return isOpeningBalanceTransaction(line, accountName);
        case OpeningBalance::OfAnyAccount:
            // The file names the account it was written from, not this one.
            return line.splits.size() == 1 && line.payee == QStringLiteral("Opening Balance") &&
                   isTransferText(line.splits.first().category.value_or(QString()));
        case OpeningBalance::NotRead:
            break;
        }
        return false;
    };
    for (const AccountLine& line : lines) {
        checkAbort();
        if (!hasOpeningBalance && isOpeningBalance(line)) {
            hasOpeningBalance = true;
            account.setStartBalance(line.amount);
            account.setStartBalanceDate(
                run.order ? DateParser::parseDate(line.dateString.value_or(QString()), *run.order)
                          : std::optional<Date>());
        } else {
            Transaction* transaction = createTransaction(run, line);
            transaction->setAccount(&account);
            run.transactionsAdded.append(transaction);
            if (!earliest || transaction->date() < *earliest)
                earliest = transaction->date();
        }
        reportProgress(++handled, total);
        if (run.parts && !run.parts->unitDone())
            throw ImportAbort(); // a part could not be saved: the import ends, told as a failed save
    }
    // The day before the earliest transaction (worked out here: a query would write every line so far).
    if (openingBalance == OpeningBalance::OfThisAccount && !hasOpeningBalance)
        account.setStartBalanceDate((earliest ? *earliest : Date::today_DL()).daysAgo_DL(1));
}

void ImportOperation::importFileIntoContext(Run& run) {
    const QList<AccountDictionary> accounts =
        QIFReader::parseAccountsFileFromApp(fileName_, [this] { checkAbort(); });
    QList<const AccountLine*> all;
    for (const AccountDictionary& account : accounts)
        for (const AccountLine& line : account.transactions)
            all.append(&line);
    run.order = dateOrderFor(all, {});
    const qint64 total = all.size();
    post([this, total] { emit progressChanged(0, total); });
    // Every query comes before the first line: a query writes what the context holds so far, which
    // after an account of 30,000 lines takes seconds in which neither progress nor Abort would answer.
    prepareTransferCategory(run, all);
    reserveRowsFor(*run.context, all);
    QList<Account*> made;
    for (const AccountDictionary& dictionary : accounts) {
        checkAbort();
        Account* account = Account::insertInContext(*run.context);
        account->setName(dictionary.name && !blank(*dictionary.name)
                             ? *dictionary.name
                             : Account::nextAvailableDefaultName(*run.context));
        account->setType(lookupAccountType(dictionary.type));
        made.append(account);
    }
    qint64 handled = 0;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        Account* account = made.at(i);
        const QString name = account->name();
        post([this, name] { emit progressLabelChanged(QStringLiteral("Importing %1...").arg(name)); });
        importLines(run, *account, accounts.at(i).transactions, handled, total,
                    OpeningBalance::OfThisAccount);
        run.accountsAdded.append(account);
    }
}

void ImportOperation::prepareTransferCategory(Run& run, const QList<const AccountLine*>& lines) {
    for (const AccountLine* line : lines) {
        if (line->payee == QStringLiteral("Opening Balance") && line->splits.size() == 1)
            continue; // a start balance, not a transfer
        for (const SplitRecord& split : line->splits) {
            if (split.category && isTransferText(*split.category)) {
                categoryForName(run, split.category);
                return;
            }
        }
    }
}

void ImportOperation::importSingleAccountFileIntoContext(Run& run) {
    const AccountDictionary dictionary =
        QIFReader::parseTransactionsOnlyFileFromApp(fileName_, [this] { checkAbort(); });
    auto* account = static_cast<Account*>(run.context->existingObject(targetAccountID_));
    if (!account)
        throw ImportException(QStringLiteral("NSInternalInconsistencyException"),
                              QStringLiteral("The account to import into no longer exists."));
    if (dictionary.transactions.isEmpty())
        return;
    QList<const AccountLine*> all;
    for (const AccountLine& line : dictionary.transactions)
        all.append(&line);
    run.order = dateOrderFor(all, {dictionary.exportDateOrder, dateOrderFromText(account->qifDateOrder())});
    // An account that has neither a start balance nor transactions takes the file's opening balance, as
    // a new account made from an accounts file does; any other keeps its own and gets a transaction.
    const bool takesOpeningBalance =
        account->startBalance().isZero() && !account->dateOfEarliestTransaction();
    prepareTransferCategory(run, all);
    reserveRowsFor(*run.context, all);
    const qint64 total = all.size();
    post([this, total] {
        emit progressChanged(0, total);
        emit progressLabelChanged(QStringLiteral("Importing %1 transactions...").arg(total));
    });
    qint64 handled = 0;
    importLines(run, *account, dictionary.transactions, handled, total,
                takesOpeningBalance ? OpeningBalance::OfAnyAccount : OpeningBalance::NotRead);
}

void ImportOperation::importCSVIntoContext(Run& run) {
    const QList<AccountLine>& lines = accountDictionary_->transactions;
    if (lines.isEmpty())
        return;
    auto* account = static_cast<Account*>(run.context->existingObject(targetAccountID_));
    if (!account)
        throw ImportException(QStringLiteral("NSInternalInconsistencyException"),
                              QStringLiteral("The account to import into no longer exists."));
    QList<const AccountLine*> all;
    for (const AccountLine& line : lines)
        all.append(&line);
    run.order =
        dateOrderFor(all, {accountDictionary_->exportDateOrder, dateOrderFromText(account->qifDateOrder())});
    prepareTransferCategory(run, all);
    reserveRowsFor(*run.context, all);
    const qint64 total = all.size();
    post([this, total] {
        emit progressChanged(0, total);
        emit progressLabelChanged(QStringLiteral("Importing %1 transactions...").arg(total));
    });
    qint64 handled = 0;
    importLines(run, *account, lines, handled, total, OpeningBalance::NotRead);
}
