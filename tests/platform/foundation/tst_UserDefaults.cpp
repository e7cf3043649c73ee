#include "platform/foundation/UserDefaults.h"
#include "support/SeamGuard.h"

#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The settings file is written whole into a new file that takes the old one's name: a new inode is a
// write.
ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}
} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    // A value set again as it stands writes nothing when synchronized; a changed value, a new key and a
    // removed key are written and read back from the file.
    void onlyChangedValuesAreWritten() {
        UserDefaults& defaults = UserDefaults::standard();
        const QString file = seams_->defaultsFile();
        defaults.setObject(QStringLiteral("x-account://1"), QStringLiteral("DLLastUsedAccount"));
        defaults.setObject(true, QStringLiteral("DLShowBalanceColumn"));
        defaults.synchronize();
        const ino_t written = inodeOf(file);
        QVERIFY(written != 0);

        defaults.setObject(QStringLiteral("x-account://1"), QStringLiteral("DLLastUsedAccount"));
        defaults.setObject(true, QStringLiteral("DLShowBalanceColumn"));
        defaults.synchronize();
        QCOMPARE(inodeOf(file), written);

        defaults.setObject(QStringLiteral("x-account://2"), QStringLiteral("DLLastUsedAccount"));
        defaults.setObject(7, QStringLiteral("DLNewKey"));
        defaults.removeObjectForKey(QStringLiteral("DLShowBalanceColumn"));
        defaults.synchronize();
        QVERIFY(inodeOf(file) != written);
        const QSettings stored(file, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("DLLastUsedAccount")).toString(),
                 QStringLiteral("x-account://2"));
        QCOMPARE(stored.value(QStringLiteral("DLNewKey")).toInt(), 7);
        QVERIFY(!stored.contains(QStringLiteral("DLShowBalanceColumn")));
        QCOMPARE(defaults.stringForKey(QStringLiteral("DLLastUsedAccount")), QStringLiteral("x-account://2"));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
