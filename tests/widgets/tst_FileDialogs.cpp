// Where open and save panels start: the folder their caller names, else where the person last chose a
// file, else the home folder; never the folder the program was started from.

#include "support/SeamGuard.h"
#include "widgets/FileDialogs.h"

#include <QDir>
#include <QtTest>

class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void panelsStartAtHomeThenWhereTheLastFileWasChosen() {
        test::SeamGuard seams;
        const QString elsewhere = seams.filePath(QStringLiteral("checkout"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir::setCurrent(elsewhere));
        const QString statements = seams.filePath(QStringLiteral("statements"));
        QVERIFY(QDir().mkpath(statements));

        QStringList startedIn;
        QString answer;
        seams.setFileDialogAnswerer([&](const FileDialogRequest& request) {
            startedIn.append(request.directory);
            return answer;
        });
        FileDialogRequest open;
        open.kind = FileDialogRequest::Kind::Open;

        FileDialogs::run(open); // cancelled: nothing is remembered
        answer = statements + QStringLiteral("/march.ofx");
        QCOMPARE(FileDialogs::run(open), answer);
        FileDialogRequest save;
        save.kind = FileDialogRequest::Kind::Save;
        answer = QString();
        FileDialogs::run(save);
        FileDialogRequest named = save;
        named.directory = elsewhere;
        FileDialogs::run(named);

        QCOMPARE(startedIn, (QStringList{QDir::homePath(), QDir::homePath(), statements, elsewhere}));

        // A remembered folder that is gone gives the home folder again.
        QVERIFY(QDir(statements).removeRecursively());
        startedIn.clear();
        FileDialogs::run(open);
        QCOMPARE(startedIn, QStringList{QDir::homePath()});
    }
};

QTEST_GUILESS_MAIN(TestFileDialogs)
#include "tst_FileDialogs.moc"
