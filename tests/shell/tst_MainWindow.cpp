#include "shell/MainWindow.h"

#include <QProcess>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void showsTheTitledFrame() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window) || QGuiApplication::platformName() == "offscreen");
        QCOMPARE(window.windowTitle(), QStringLiteral("Tovalinder"));
    }

    void executableStartsAndQuitsCleanly() {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TOVALINDER_QUIT_AFTER_START", "1");
        process.setProcessEnvironment(environment);
        process.start(TOVALINDER_APP_BINARY, {});
        QVERIFY2(process.waitForFinished(60000), "the application did not quit");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
