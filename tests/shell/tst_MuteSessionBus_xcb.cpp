// A desktop whose session bus accepts connections and never answers (a hung bus daemon): the application
// starts and its main window comes up and answers while the bus has still not said a word, on a real
// window system, where Qt's own desktop services are in play too.

#include "shell/ScreenFixture.h"
#include "support/MuteBus.h"

#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace shelltest;

class tst_MuteSessionBus : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowComesUpWhileTheBusSaysNothing() {
        test::MuteBus bus; // outlives the application, so that its end gives up waiting at once
        QVERIFY(bus.isListening());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        ScreenFixture f;
        f.profile.seams.useSessionBus();
        f.profile.launchAndGetStarted();
        f.showWindow();
        // The bus was asked, did not answer, and the window is up all the same.
        QVERIFY(bus.connectionsTaken() >= 1);
        QVERIFY(f.profile.mainWindowShown());
        // The window answers: its Edit menu opens from the keyboard.
        QMenu* edit = nullptr;
        for (QAction* menu : f.window()->menuBar()->actions())
            if (menu->text() == QLatin1String("&Edit"))
                edit = menu->menu();
        QVERIFY(edit);
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : f.window();
        QTest::keyClick(focused, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!edit->isVisible());
    }
};

QTEST_MAIN(tst_MuteSessionBus)
#include "tst_MuteSessionBus_xcb.moc"
