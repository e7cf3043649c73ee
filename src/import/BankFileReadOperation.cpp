/*
 * Turns the path of a bank file into one BankFileReadResult on a worker thread. start() runs the
 * static read(), which picks a reader by suffix and turns an ImportException into a failed result;
 * a queued call then carries the result to the thread this object lives on, where finished is
 * emitted. The worker reads just the three values set by the constructor, and thread_ is used
 * outside it, so nothing is locked.
 */
#include "import/BankFileReadOperation.h"

#include "import/CSVReader.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"

#include <QFileInfo>
#include <QThread>

namespace {

// The outcome keeps its default, Failed, so setting the failure is enough.
BankFileReadResult failed(const ImportException& exception) {
    BankFileReadResult result;
    result.failure = exception;
    return result;
}

BankFileReadResult readCSV(const QString& path, const QVariantMap& settings, int currencyDecimals) {
    BankFileReadResult result;
    std::optional<CSVRows> rows = SimpleCSVParser::parseFile(path);
    if (!rows) {
        result.outcome = BankFileReadResult::Outcome::EmptyCSV;
        return result;
    }
    if (!settings.isEmpty()) {
        // DLCSVParseException alone falls back to mapping; another ImportException passes on to
        // read() and becomes a failure.
        try {
            result.dictionary = CSVReader::readRows(*rows, settings, currencyDecimals);
            result.outcome = BankFileReadResult::Outcome::Read;
            return result;
        } catch (const DLCSVParseException&) {
            // The remembered mapping no longer fits this file: the person maps it again.
        }
    }
    result.outcome = BankFileReadResult::Outcome::MapCSV;
    // Moved out last, since the attempt with the settings above still needs the rows.
    result.csvRows = std::move(rows);
    return result;
}

} // namespace

BankFileReadOperation::BankFileReadOperation(QString path, QVariantMap csvSettings, int currencyDecimals)
    : path_(std::move(path)), csvSettings_(std::move(csvSettings)), currencyDecimals_(currencyDecimals) {}

BankFileReadOperation::~BankFileReadOperation() {
    if (thread_) {
        // The worker reads this object's members and posts to it, so it has to end before they go.
        // A result still queued is dropped with the object.
        thread_->wait();
        delete thread_;
    }
}

void BankFileReadOperation::start() {
    // thread_ is never reset, so a second call does nothing even after the read has ended.
    if (thread_)
        return;
    thread_ = QThread::create([this] {
        BankFileReadResult result = read(path_, csvSettings_, currencyDecimals_);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { emit finished(result); }, Qt::QueuedConnection);
    });
    thread_->setObjectName(QStringLiteral("BankFileReadOperation"));
    thread_->start();
}

void BankFileReadOperation::abandon() {
    // A result already queued still runs its call, but the signal then reaches no receiver.
    disconnect(this, &BankFileReadOperation::finished, nullptr, nullptr);
    // Deleted on this object's thread once the read has ended, so that the destructor does not wait.
    if (thread_)
        connect(thread_, &QThread::finished, this, &QObject::deleteLater);
    // Covers a read never started and one that ended before the connect above, whose finished
    // signal would be missed.
    if (!thread_ || thread_->isFinished())
        deleteLater(); // a second request is harmless
}

BankFileReadResult BankFileReadOperation::read(const QString& path, const QVariantMap& csvSettings,
                                               int currencyDecimals) {
    // The text after the last dot, in lower case: "May.2.QIF" gives "qif". Whatever is neither csv
    // nor qif goes to the OFX reader.
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (extension == QLatin1String("csv"))
            return readCSV(path, csvSettings, currencyDecimals);
        BankFileReadResult result;
        if (extension == QLatin1String("qif")) {
            ActivityDictionary read = QIFReader::parseFileForTransactions(path, currencyDecimals);
            const ActivityAccount& record = read.accounts.first();
            if (!record.transactions || record.transactions->isEmpty())
                // A bank's QIF file always has records; a text without any is some other file.
                throw DLParseException(QStringLiteral("The file holds no QIF records."));
            result.dictionary = std::move(read);
        } else {
            result.dictionary = OFXReader::readFileForTransactions(path);
        }
        result.outcome = BankFileReadResult::Outcome::Read;
        return result;
    } catch (const ImportException& exception) {
        BankFileReadResult result = failed(exception);
        if (extension == QLatin1String("qif") && QFileInfo::exists(path)) {
            try {
                // When this second look throws too, the flag stays false and the first failure is
                // the one reported.
                result.isAccountsFile = !QIFReader::fileContainsOnlyTransactions(path);
            } catch (const ImportException&) {
            }
        }
        return result;
    }
}
