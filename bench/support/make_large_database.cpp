// Writes the large generated database into a store file, for trying screens and measuring them by hand:
//   make_large_database PATH [--seed N] [--transactions N]
// The application opens it as its own when PATH is "<application folder>/Ducatel/Database.ducatelsql".
#include "bench/support/LargeDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Checks the whole command line before generating anything. The exit code is 2 for a wrong number
// of paths or an unusable number, 1 when the store cannot be written and 0 on success; process()
// ends the program itself for --help or an unknown option.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a large generated database into a new store file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("The store file to make (must not exist)."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
                                  QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption transactions(QStringLiteral("transactions"),
                                          QStringLiteral("Number of transactions."), QStringLiteral("number"),
                                          QStringLiteral("100000"));
    parser.addOptions({seed, transactions});
    parser.process(application);
    // showHelp ends the program, so the code below can count on exactly one path.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    bool seedIsNumber = false;
    bool countIsNumber = false;
    bench::LargeDatabaseShape shape;
    // The flags are needed because a failed conversion gives 0, which is a valid count:
    // "--transactions 12x" would otherwise ask for an empty store. A count too large for an int
    // fails the same way.
    const quint64 seedValue = parser.value(seed).toULongLong(&seedIsNumber);
    shape.transactions = parser.value(transactions).toInt(&countIsNumber);
    if (!seedIsNumber || !countIsNumber || shape.transactions < 0) {
        std::fprintf(stderr, "the seed and the number of transactions are whole numbers\n");
        return 2;
    }
    // Started before the generator, so the printed time covers generating and writing together:
    // 2345 ms shows as 2.3 s.
    QElapsedTimer timer;
    timer.start();
    const bench::LargeDatabase database(seedValue, shape);
    Error error;
    if (!database.writeStoreAt(parser.positionalArguments().first(), &error)) {
        std::fprintf(stderr, "not written: %s\n", qPrintable(error.localizedDescription));
        return 1;
    }
    std::printf("%d transactions written in %.1f s\n", shape.transactions, double(timer.elapsed()) / 1000);
    return 0;
}
