#pragma once

#include "import/BankMerge.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/MergeFixture.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"

#include <QFileInfo>
#include <QtTest>

#include <optional>

namespace test {

// A bank file read by the reader its name's suffix calls for (a CSV file with date, payee and amount in
// its first three columns under a header). Nothing for another suffix or a CSV file without rows; raises
// what the reader raises.
inline std::optional<ActivityDictionary> readBankFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ofx") || suffix == QLatin1String("qfx"))
        return OFXReader::readFileForTransactions(path);
    if (suffix == QLatin1String("qif"))
        return QIFReader::parseFileForTransactions(path);
    if (suffix == QLatin1String("csv")) {
        using namespace CSVImportSettings;
        const QVariantMap settings{
            {CSVHasHeaderKey, true},
            {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
        if (const std::optional<CSVRows> rows = SimpleCSVParser::parseFile(path))
            return CSVReader::readRows(*rows, settings);
    }
    return std::nullopt;
}

// Imports each account record of a file into an empty account of its own store, in the first date order
// that settles the file's dates, and checks that the store saves, and saves again once every imported
// transaction is changed in another context (a value read back as none where the import wrote an empty
// text would fail there). Answers how many records were imported; a failure is recorded in the test.
inline int importEachAccountAndSave(const ActivityDictionary& file, const QString& label) {
    int imported = 0;
    for (const ActivityAccount& record : file.accounts) {
        MergeFixture store;
        ActivityDictionary one = file;
        one.accounts = {record};
        std::optional<ImportResult> result;
        for (const char* order : {"", "MDY", "DMY", "YMD"}) {
            store.account->setQifDateOrder(QString::fromLatin1(order));
            ActivityDictionary attempt = one;
            const std::optional<ImportException> failure =
                raised([&] { result = BankMerge::importTransactions(*store.account, attempt); });
            if (failure && failure->name() != QLatin1String("DLParseAmbiguousDateException")) {
                QTest::qFail(qPrintable(label + ": " + failure->what()), __FILE__, __LINE__);
                return imported;
            }
            if (result)
                break;
        }
        if (!result) {
            QTest::qFail(qPrintable(label + ": no date order reads its dates"), __FILE__, __LINE__);
            return imported;
        }
        Error error;
        if (!store.context->save(&error)) {
            QTest::qFail(qPrintable(label + ": " + error.localizedDescription), __FILE__, __LINE__);
            return imported;
        }
        std::unique_ptr<ObjectContext> fresh = store.freshContext();
        const QList<Transaction*> stored = Transaction::allInContext(*fresh);
        if (qint64(stored.size()) != result->added) {
            QTest::qFail(qPrintable(label + ": the store holds another number of transactions"), __FILE__,
                         __LINE__);
            return imported;
        }
        for (Transaction* transaction : stored)
            transaction->setIsFlagged(false);
        if (!fresh->save(&error)) {
            QTest::qFail(qPrintable(label + ": saved again: " + error.localizedDescription), __FILE__,
                         __LINE__);
            return imported;
        }
        ++imported;
    }
    return imported;
}

} // namespace test
