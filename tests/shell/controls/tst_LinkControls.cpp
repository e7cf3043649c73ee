// Links: a click or Space on a link button opens its web address through the desktop, and nothing else
// is ever opened; a link label acts on a press of the left button after handling it as a label.
#include "ControlsFixture.h"
#include "shell/controls/LinkButton.h"
#include "shell/controls/LinkLabel.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// prepare() diverts the opening of links into opened_, and the tests compare that list with what
// the row allows. No test here needs a browser.
class TestLinkControls : public controls_test::ControlsTest {
    Q_OBJECT
    void prepare() override {
        // Starts from an empty list, so that an address recorded earlier cannot be counted in a
        // later comparison.
        opened_.clear();
        // The first function stands in for opening an address: it records the URL and returns
        // true, as if it had been opened. The second is left empty. The lambda holds this, so it
        // must not be called after the test object is gone.
        Workspace::setAnswererForTesting({[this](const QUrl& url) {
                                              opened_.append(url);
                                              return true;
                                          },
                                          {}});
    }

private slots:
    void linkButtonOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https, clicked") << "https://bills.example.com/pay?id=7"
                                        << "click" << true;
        QTest::newRow("http, Space") << "http://example.com/"
                                     << "space" << true;
        // The address itself would be accepted; only the place of the release keeps it from being
        // opened.
        QTest::newRow("released outside") << "https://example.com/"
                                          << "outside" << false;
        QTest::newRow("no address") << ""
                                    << "click" << false;
        QTest::newRow("a local file") << "file:///usr/bin/xterm"
                                      << "click" << false;
        QTest::newRow("another scheme") << "ssh://example.com"
                                        << "click" << false;
        // The scheme is right, but three slashes leave the host empty, so checking the scheme
        // alone would let this one through.
        QTest::newRow("no host") << "https:///pay"
                                 << "click" << false;
    }
    void linkButtonOpensOnlyWebAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, how);
        QFETCH(bool, opens);
        LinkButton button;
        button.setText(QStringLiteral("Pay online"));
        button.setUrl(QUrl(address));
        button.resize(button.sizeHint());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // ignoreMessage() does more than silence the text: the test fails if the warning does not
        // arrive. It is expected where a completed click meets a refused address. The row released
        // outside never gets as far as a click, and for an empty address no warning is demanded.
        if (!opens && !address.isEmpty() && how == "click")
            QTest::ignoreMessage(QtWarningMsg, "WARNING: a link that is not a web address is not opened");
        if (how == "space") {
            button.setFocus();
            QTest::keyClick(&button, Qt::Key_Space);
        } else {
            const QPoint inside = button.rect().center();
            QTest::mousePress(&button, Qt::LeftButton, {}, inside);
            // Only "outside" moves the release off the button; the "click" rows press and release
            // at the same point.
            QTest::mouseRelease(&button, Qt::LeftButton, {}, how == "outside" ? QPoint(-10, -10) : inside);
        }
        // Comparing the whole list checks the count as well as the address. An accepted link must
        // appear exactly once and unchanged, for example with its "?id=7" intact.
        QCOMPARE(opened_, opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        // The hand is expected in every row, including those whose address is empty or refused.
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    }

    void linkLabelActsOnALeftPress_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left") << Qt::LeftButton << false << 1;
        // With selectable text a QLabel uses the left press to begin a selection. The row makes
        // sure that the click is still reported then.
        QTest::newRow("left on selectable text") << Qt::LeftButton << true << 1;
        QTest::newRow("right") << Qt::RightButton << false << 0;
    }
    void linkLabelActsOnALeftPress() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, selectable);
        LinkLabel label;
        // With QLabel's automatic format these tags would be taken as rich text. The check at the
        // end requires the label to treat them as plain characters.
        label.setText(QStringLiteral("<b>not bold</b>"));
        if (selectable)
            label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QSignalSpy clicked(&label, &LinkLabel::clicked);
        QTest::mousePress(&label, button, {}, label.rect().center());
        // Counted once after the press and again after the release. The same number both times
        // means that the signal belongs to the press and the release adds none.
        QTEST(int(clicked.size()), "clicks");
        QTest::mouseRelease(&label, button, {}, label.rect().center());
        QTEST(int(clicked.size()), "clicks");
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }

    void screenshots_data() { controls_test::addAppearanceRows(); }
    // Does the showing itself instead of calling the shared helper, because the focus has to be
    // set between the window appearing and the picture being taken.
    void screenshots() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        // None of the links here gets a URL, since only their look matters.
        auto* link = new LinkButton;
        link->setText(QStringLiteral("https://bills.example.com/pay"));
        auto* focused = new LinkButton;
        focused->setText(QStringLiteral("Pay online"));
        auto* disabled = new LinkButton;
        disabled->setText(QStringLiteral("No link"));
        disabled->setEnabled(false);
        layout->addWidget(link);
        layout->addWidget(focused);
        layout->addWidget(disabled);
        auto* label = new LinkLabel;
        label->setText(QStringLiteral("Show the payment notes"));
        layout->addWidget(label);
        panel.resize(240, 130);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A widget has keyboard focus only while its window is the active one, so activation is
        // requested before setFocus().
        panel.activateWindow();
        focused->setFocus();
        appearance::writeScreenshot(&panel, QStringLiteral("controls-links"), mode);
    }

private:
    // Addresses in the order they were opened, written by the function installed in prepare() and
    // read by the link button test.
    QList<QUrl> opened_;
};

QTEST_MAIN(TestLinkControls)
#include "moc_ControlsFixture.cpp"
#include "tst_LinkControls.moc"
