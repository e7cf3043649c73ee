// Payee completion as a key is typed into the editor's payee field: 5,000 distinct payees over 20,000
// transactions in the store, the field empty, one letter typed; measured from the key press to the
// completed text shown in the field. Goal: within one frame (16 ms). The floor is the plainest way to the
// same answer: one pass over the 5,000 payee texts in memory, keeping those that begin with the letter
// ignoring case, the shortest first. The query alone is measured as well.
//
// Figures on the shared build machine (load 12-15), before and after the completion read the distinct titles
// and matched them in memory instead of folding every transaction's title in the query:
//   a letter typed    before 11.6-19.7 ms (query alone 12-14 ms)   after 2.6 ms (floor 0.04 ms)

#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/PayeeCompleter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kPayees = 5000;
constexpr int kTransactionsPerPayee = 4;

// Names that spread over the alphabet as real payees do: "Kavo Rimen 12", "Dulas Benor 4077".
QString payeeName(int index) {
    static const char* const first[] = {"Ka", "Du", "Me", "Sa", "Lo", "Bri", "Tor", "Ve", "An", "Gri",
                                        "Ho", "Pa", "Ce", "Wi", "Fe", "Ro",  "Ni",  "Ja", "Ol", "Ze"};
    static const char* const second[] = {"vo", "las", "rin", "ten", "mar", "dol", "ki", "sen", "bu", "ra"};
    static const char* const third[] = {"Rimen",  "Benor", "Store",  "Market", "Bakery",
                                        "Garage", "Foods", "Clinic", "Books",  "Travel"};
    return QStringLiteral("%1%2 %3 %4")
        .arg(QLatin1String(first[index % 20]), QLatin1String(second[(index / 20) % 10]),
             QLatin1String(third[(index / 200) % 10]))
        .arg(index);
}

struct Fixture {
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
    std::unique_ptr<QLineEdit> field;
    PayeeCompleter* completer = nullptr;
    std::vector<QString> payees;

    Fixture() {
        Error error;
        store =
            PersistentStore::open(folder.filePath("Database.ducatelsql"), ModelSchema::dataModel(), &error);
        {
            std::unique_ptr<ObjectContext> writer = store->newContext(&error);
            Account* account = Account::insertInContext(*writer);
            account->setName(QStringLiteral("Checking"));
            account->setCurrencyCode(QStringLiteral("USD"));
            for (int payee = 0; payee < kPayees; ++payee) {
                payees.push_back(payeeName(payee));
                for (int copy = 0; copy < kTransactionsPerPayee; ++copy) {
                    Transaction* t = Transaction::insertInContext(*writer);
                    t->setAccount(account);
                    t->setTitle(payees.back());
                    t->setDate(Date::dateWithYear_DL(2020 + copy, 1 + payee % 12, 1 + payee % 28));
                }
            }
            if (!writer->save(&error))
                std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription));
        }
        // The main context of a started application: it has read nothing yet.
        context = store->newContext(&error);
        ObjectContext::setMainContext(context.get());
        field = std::make_unique<QLineEdit>();
        completer = new PayeeCompleter(field.get(), *context);
        field->show();
        field->setFocus();
    }
};

// Made on first use, ended before the application is: its field is a widget.
std::unique_ptr<Fixture> theFixture;

Fixture& fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

const char kLetters[] = "kdmslbtvaghpcwfrnjoz";

void BM_PayeeCompletion_Keystroke(benchmark::State& state) {
    Fixture& f = fixture();
    int at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.field->clear();
        f.completer->reset();
        const char letter = kLetters[at++ % 20];
        state.ResumeTiming();
        const QString text = QString(QLatin1Char(letter));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, text);
        QApplication::sendEvent(f.field.get(), &press);
        if (f.completer->currentCompletion().isEmpty())
            state.SkipWithError("no completion offered");
        benchmark::DoNotOptimize(f.field->text());
    }
}

void BM_PayeeCompletion_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    int at = 0;
    for (auto _ : state) {
        const QString typed(QLatin1Char(kLetters[at++ % 20]));
        std::vector<const QString*> found;
        for (const QString& payee : f.payees)
            if (payee.startsWith(typed, Qt::CaseInsensitive))
                found.push_back(&payee);
        std::stable_sort(found.begin(), found.end(),
                         [](const QString* a, const QString* b) { return a->size() < b->size(); });
        benchmark::DoNotOptimize(found);
    }
}

void BM_PayeeCompletion_Query(benchmark::State& state) {
    Fixture& f = fixture();
    int at = 0;
    for (auto _ : state) {
        const QString typed(QLatin1Char(kLetters[at++ % 20]));
        benchmark::DoNotOptimize(Transaction::payeesMatchingOSX(typed, *f.context));
    }
}

BENCHMARK(BM_PayeeCompletion_Query)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCompletion_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCompletion_Floor)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int status =
        bench::runBenchmarks(argc, argv, "Payee completion with 5,000 payees",
                             {{"a letter typed in the payee field", "BM_PayeeCompletion_Keystroke",
                               "BM_PayeeCompletion_Floor", 0, 0.016},
                              {"the payees beginning with a letter", "BM_PayeeCompletion_Query",
                               "BM_PayeeCompletion_Floor", 0, 0.016}});
    theFixture.reset();
    return status;
}
