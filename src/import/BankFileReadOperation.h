#pragma once

#include "import/ActivityDictionary.h"
#include "import/ImportException.h"
#include "import/SimpleCSVParser.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QThread;

// What reading a bank file gave: its lines, or the CSV rows still to be mapped by the person, or why it
// cannot be imported.
struct BankFileReadResult {
    enum class Outcome {
        Read,     // `dictionary` holds the file's statements
        MapCSV,   // a CSV file without a mapping that fits it: `csvRows` are shown to be mapped
        EmptyCSV, // a CSV file without rows
        Failed,   // `failure` says why
    };
    Outcome outcome = Outcome::Failed;
    std::optional<ActivityDictionary> dictionary;
    std::optional<CSVRows> csvRows;
    std::optional<ImportException> failure;
    // A QIF file that failed and holds more than transactions: the accounts file of another application.
    bool isAccountsFile = false;
};

// Reads one bank file (OFX, QFX, QIF or CSV, by its suffix, which the caller has checked) on a thread of
// its own, so that the window goes on painting while a large file is read; the questions it raises are
// asked afterwards. A CSV file is read with `csvSettings`, the account's remembered mapping (none: it is
// to be mapped). The result is delivered with `finished` on the thread the object lives on, once.
// abandon() drops a read the person no longer waits for: nothing is delivered, and the object deletes
// itself when its thread ends. Touches no store.
class BankFileReadOperation : public QObject {
    Q_OBJECT
public:
    // `currencyDecimals`: those of the account's currency, which settle how a CSV file's amounts read
    // when the file itself does not tell.
    BankFileReadOperation(QString path, QVariantMap csvSettings, int currencyDecimals = 2);
    // Waits for a read under way.
    ~BankFileReadOperation() override;

    // Reads on a thread of its own. Once per operation.
    void start();
    void abandon();

    // The whole read on the calling thread (what start() runs).
    static BankFileReadResult read(const QString& path, const QVariantMap& csvSettings,
                                   int currencyDecimals = 2);

signals:
    void finished(const BankFileReadResult& result);

private:
    QString path_;
    QVariantMap csvSettings_;
    int currencyDecimals_ = 2;
    QThread* thread_ = nullptr;
};
