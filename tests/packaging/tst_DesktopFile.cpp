/*
 * Tests the desktop file and the install step from outside the program: by reading the file, by
 * running the validator on it, and by a real cmake install into a temporary directory. A small
 * parser collects the keys of the main group and reports trouble through a list of problems, which
 * the first test checks before it looks at any value. The tests that start a process skip
 * themselves when the tool is missing. The install test needs a finished build, since it only
 * copies what is already there.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString sourceRoot = QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/..");

QString desktopFilePath() {
    return sourceRoot + QStringLiteral("/packaging/tovalinder.desktop");
}

// The keys of the file's "[Desktop Entry]" group; a key given twice is an error of the file.
QHash<QString, QString> desktopEntry(const QString& path, QStringList* problems) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problems->append(QStringLiteral("cannot read ") + path);
        // An empty result looks the same as a file without keys, so callers have to look at the
        // problems first.
        return {};
    }
    QHash<QString, QString> keys;
    QString group;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            continue;
        }
        // Only the first = separates key and value, so a value may contain more of them.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Catches a line without = and one with an empty key. It runs before the group check, so a
        // bad line in another group is reported too.
        if (equals <= 0) {
            problems->append(QStringLiteral("not a key: ") + line);
            continue;
        }
        if (group != QStringLiteral("[Desktop Entry]"))
            continue;
        const QString key = line.left(equals).trimmed();
        // A repeated key is reported but still stored, so the later value replaces the earlier
        // one.
        if (keys.contains(key))
            problems->append(QStringLiteral("key given twice: ") + key);
        keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

QStringList listValue(const QString& value) {
    // The closing ; would otherwise add an empty entry: "Office;Finance;" gives two parts, not
    // three.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
} // namespace

class TestDesktopFile : public QObject {
    Q_OBJECT
private slots:
    void launchesTheApplicationAndRegistersItsUrlScheme() {
        QStringList problems;
        const QHash<QString, QString> entry = desktopEntry(desktopFilePath(), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
        QCOMPARE(entry.value("Name"), QStringLiteral("Tovalinder"));
        const QStringList exec = entry.value("Exec").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Exactly two words: the program and %u, the field code a launcher replaces with a single
        // URL.
        QCOMPARE(exec, (QStringList{"tovalinder", "%u"}));
        QCOMPARE(entry.value("Icon"), QStringLiteral("tovalinder"));
        QVERIFY(listValue(entry.value("Categories")).contains("Office"));
        QVERIFY(listValue(entry.value("Categories")).contains("Finance"));
        QVERIFY(listValue(entry.value("MimeType")).contains("x-scheme-handler/ducatel3"));
        // listValue() gives the same result with or without the closing ;, so it is checked on the
        // raw text.
        QVERIFY(entry.value("Categories").endsWith(QLatin1Char(';')));
        // The icon the file names is the one installed under that name.
        QVERIFY(QFileInfo::exists(sourceRoot + "/src/resources/icons/" + entry.value("Icon") + ".svg"));
    }

    void passesTheDesktopFileValidator() {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/setup installs it)");
        QProcess process;
        // Warnings on the error stream must land in the same output, because the check below wants
        // no output at all besides exit code 0.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(validator, {desktopFilePath()});
        QVERIFY(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAll());
        QVERIFY2(process.exitCode() == 0 && output.trimmed().isEmpty(), qPrintable(output));
    }

    // The build's install rules put the executable, the desktop file and the icon where desktops look.
    void installPutsTheFilesInTheStandardPlaces() {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        if (cmake.isEmpty())
            QSKIP("cmake is not on the path");
        // Takes the build root to be the parent of the directory that holds the executable.
        const QDir buildDir = QFileInfo(QStringLiteral(TOVALINDER_APP_BINARY)).dir().absoluteFilePath("..");
        // Deleted with its contents when the test returns, also after a failed check.
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(cmake, {"--install", buildDir.absolutePath(), "--prefix", prefix.path()});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());

        const QFileInfo executable(prefix.filePath("bin/tovalinder"));
        QVERIFY(executable.exists());
        QVERIFY(executable.isExecutable());
        QVERIFY(QFileInfo::exists(prefix.filePath("share/applications/tovalinder.desktop")));
        QFile icon(prefix.filePath("share/icons/hicolor/scalable/apps/tovalinder.svg"));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopFile)
#include "tst_DesktopFile.moc"
