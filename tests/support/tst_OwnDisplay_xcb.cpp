// The tests named "_xcb" need a real window system: this checks that the runner gives them one, where a
// completion popup opens and takes the keyboard as it does on a desktop.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QTest>

class tst_OwnDisplay_xcb : public QObject {
    Q_OBJECT

private slots:
    void runsOnTheXcbPlatform() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void completionPopupShowsAndAcceptsWithOneReturn() {
        QLineEdit field;
        QCompleter completer(QStringList{QStringLiteral("Home"), QStringLiteral("Groceries")});
        completer.setCaseSensitivity(Qt::CaseInsensitive);
        field.setCompleter(&completer);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));

        QTest::keyClicks(&field, QStringLiteral("Ho"));
        QTRY_VERIFY(completer.popup()->isVisible());
        QTest::keyClick(completer.popup(), Qt::Key_Down);
        QTest::keyClick(completer.popup(), Qt::Key_Return);
        QTRY_VERIFY(!completer.popup()->isVisible());
        QCOMPARE(field.text(), QStringLiteral("Home"));
    }
};

QTEST_MAIN(tst_OwnDisplay_xcb)
#include "tst_OwnDisplay_xcb.moc"
