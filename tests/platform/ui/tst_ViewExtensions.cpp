/*
 * Exercises helpers that hide, remove, look up, focus and colour widgets, on small trees built in
 * each test. Lookup and removal work on a parent's children, and a lookup that finds no view or
 * several is expected to end in an assertion.
 */
#include "platform/ui/ViewExtensions.h"
#include "support/AssertionCheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

class TestViewExtensions : public QObject {
    Q_OBJECT
private slots:
    void removesAndHidesSubviews() {
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        QPointer<QLabel> label = new QLabel(QStringLiteral("a"));
        auto* inner = new QWidget;
        new QLabel(QStringLiteral("nested"), inner);
        layout->addWidget(label);
        layout->addWidget(inner);
        parent.show();

        hideAllSubviews_dl(&parent);
        QVERIFY(label->isHidden());
        QVERIFY(inner->isHidden());

        removeAllSubviews_DL(&parent);
        // The children must be gone from the parent at once, even though the objects may still
        // await deletion.
        QVERIFY(parent.findChildren<QWidget*>().isEmpty());
        // No event loop runs inside the test, so the deferred deletions are delivered by hand
        // before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(label.isNull());
    }

    void findsTheOneSubviewOfAClass() {
        QWidget parent;
        auto* field = new QLineEdit(&parent);
        new QLabel(&parent);
        auto* inner = new QWidget(&parent);
        new QLineEdit(inner); // not a direct subview
        QCOMPARE(viewWithClass_dl<QLineEdit>(&parent), field);

        QVERIFY(test::endsInAssertion(
            [&] {
                // A second direct field makes the lookup ambiguous.
                new QLineEdit(&parent);
                viewWithClass_dl<QLineEdit>(&parent);
            },
            "more than one view found"));
        QVERIFY(test::endsInAssertion([&] { viewWithClass_dl<QLineEdit>(inner->findChild<QLineEdit*>()); },
                                      "no view found"));
    }

    void focus() {
        QWidget window;
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        // A hidden widget does not get the focus until it is shown.
        window.show();
        QVERIFY(makeFirstResponder_dl(second));
        QVERIFY(isFirstResponder_dl(second));
        QVERIFY(!isFirstResponder_dl(first));
        QVERIFY(makeFirstResponder_dl(first));
        QVERIFY(!isFirstResponder_dl(second));
    }

    void backgroundColor() {
        QWidget view;
        setBackgroundColor_dl(&view, QColor(0xf2, 0xf2, 0xf2));
        // Without this flag Qt does not fill a child widget with its palette's Window colour.
        QVERIFY(view.autoFillBackground());
        QCOMPARE(view.palette().color(QPalette::Window), QColor(0xf2, 0xf2, 0xf2));
    }
};

// Widgets need a full QApplication.
QTEST_MAIN(TestViewExtensions)
#include "tst_ViewExtensions.moc"
