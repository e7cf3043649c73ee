/*
 * Drives the status bar, the welcome panel, the sheet header and the toolbar images through
 * simulated clicks, label reads and pixel checks. The appearance is application-wide state: init()
 * puts it back to light before each row, and tests that need another one apply it themselves, in
 * places after building the widget or icon so that the change has to be followed. CountingDelegate
 * and DismissingScreen turn callbacks into counts that can be compared. screenshots() puts the
 * same widgets into one gallery and pictures it in both appearances.
 */
#include "model/helpers/ColorExtensions.h"
#include "support/Appearance.h"
#include "widgets/ModalTitleView.h"
#include "widgets/NamedImages.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusBarDelegate.h"
#include "widgets/StatusField.h"
#include "widgets/TemplateIconEngine.h"
#include "widgets/TrendsDefines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using Appearance = TrendsDefines::Appearance;
Q_DECLARE_METATYPE(Appearance)

namespace {
// It is a QObject as well as a StatusBarDelegate because setDelegate() is also handed a plain
// QObject, and the bar has to notice when the object dies.
class CountingDelegate : public QObject, public StatusBarDelegate {
public:
    void statusFieldClicked() override { ++clicks; }
    int clicks = 0;
};

// A screen that dismisses its empty-state panel; the count outlives it.
class DismissingScreen : public QObject {
public:
    explicit DismissingScreen(int* dismissals) : m_dismissals(dismissals) {}
    void dismissWelcome() { ++*m_dismissals; }

private:
    // Borrowed, not owned: the counter must stay alive for as long as a dismissal can still
    // arrive.
    int* m_dismissals;
};

// Dereferences the lookup without a check, so pass only names the palette holds; a misspelt one
// has no colour to compare with.
QColor named(const char* name, Appearance mode) {
    return *TrendsDefines::colorWithName(QString::fromLatin1(name), mode);
}

const QStringList toolbarImages = {"ButtonNewTransaction", "ButtonTransfer", "ButtonBankSync",
                                   "ButtonImport",         "ButtonSettings", "ButtonScheduledSkip",
                                   "ButtonLeft",           "ButtonRight",    "ButtonManageCategory"};
} // namespace

class TestShellViews : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each data row as well as before each plain test, so a dark row
    // cannot leak its palette into the next one.
    void init() { appearance::apply(Appearance::Light); }

    void statusTextClickReachesOnlyALiveDelegate_data() {
        QTest::addColumn<QString>("delegate");
        QTest::addColumn<bool>("releasedInside");
        QTest::addColumn<int>("clicks");
        QTest::newRow("a delegate") << "delegate" << true << 1;
        QTest::newRow("released outside the text") << "delegate" << false << 0;
        QTest::newRow("no delegate") << "none" << true << 0;
        QTest::newRow("an object that is no delegate") << "other" << true << 0;
        QTest::newRow("a delegate that is gone") << "gone" << true << 0;
    }
    void statusTextClickReachesOnlyALiveDelegate() {
        QFETCH(QString, delegate);
        QFETCH(bool, releasedInside);
        StatusBar bar;
        bar.resize(500, StatusBar::barHeight);
        bar.statusField()->setText(QStringLiteral("12 Transactions, Balance: $1,000.00"));
        bar.show();
        CountingDelegate counting;
        QObject other;
        auto* gone = new CountingDelegate;
        if (delegate == "delegate")
            bar.setDelegate(&counting);
        else if (delegate == "other")
            bar.setDelegate(&other);
        else if (delegate == "gone")
            bar.setDelegate(gone);
        // The object is made in each row but handed to the bar only in the "gone" row. Deleting it
        // before the click leaves the bar to find out by itself that its delegate no longer
        // exists.
        delete gone;

        StatusField* field = bar.statusField();
        const QPoint inside = field->rect().center();
        QTest::mousePress(field, Qt::LeftButton, {}, inside);
        // The field's own coordinates start at (0, 0), so (-5, -5) is outside it: a press inside
        // the text is not a click unless the release is inside too.
        QTest::mouseRelease(field, Qt::LeftButton, {}, releasedInside ? inside : QPoint(-5, -5));
        QTEST(counting.clicks, "clicks");
        // The object that is no delegate is still reported, so setDelegate() keeps any QObject and
        // the interface matters at the click. A deleted delegate reads back as null.
        QCOMPARE(bar.delegate(), delegate == "delegate" ? &counting : delegate == "other" ? &other : nullptr);
    }

    // The fill and the top line take the palette's colours of the desktop's appearance; a bar of the wrong
    // height warns on each drawing and still draws its line along its top edge.
    void statusBarDrawing_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<Appearance>("mode");
        QTest::newRow("29 light") << 29 << Appearance::Light;
        QTest::newRow("29 dark") << 29 << Appearance::Dark;
        QTest::newRow("30 light") << 30 << Appearance::Light;
    }
    void statusBarDrawing() {
        QFETCH(int, height);
        QFETCH(Appearance, mode);
        StatusBar bar;
        bar.resize(300, StatusBar::barHeight);
        bar.show();
        appearance::apply(mode); // after the bar exists: it follows a change
        if (height != StatusBar::barHeight) {
            bar.setFixedHeight(height);
            // ignoreMessage() fails the test if the message never comes, so it demands the warning
            // as well as keeping it out of the log. It has to be set before grab(), which does the
            // drawing.
            QTest::ignoreMessage(QtWarningMsg, "WARN: StatusBar is not 29 pt high");
        } else {
            QTest::failOnWarning("WARN: StatusBar is not 29 pt high");
        }
        QCOMPARE(bar.height(), height);
        const QImage image = bar.grab().toImage();
        // In the middle column y 0 shows the border and y 1 already the fill, so the line is one
        // pixel thick. The third sample, near the bottom left corner, shows the fill reaching the
        // last row, which is 28 for a bar of 29.
        QCOMPARE(image.pixelColor(150, 0), named("ColorStatusBarBorder", mode));
        QCOMPARE(image.pixelColor(150, 1), named("ColorStatusBar", mode));
        QCOMPARE(image.pixelColor(2, height - 1), named("ColorStatusBar", mode));
    }

    void welcomeViewHoldsWhatItIsGiven() {
        int dismissals = 0;
        DismissingScreen screen(&dismissals);
        // The test owns the view. The screen is declared earlier and therefore destroyed later, so
        // the view's target outlives it here.
        std::unique_ptr<SecondLevelWelcomeView> view(SecondLevelWelcomeView::instantiate());
        view->setImage(NamedImages::applicationIcon(), QStringLiteral("See your spending <b>over time</b>"),
                       QStringLiteral("Trends show how your balance, income and expenses change."), &screen,
                       &DismissingScreen::dismissWelcome, QStringLiteral("OK, got it"), 161);
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("See your spending <b>over time</b>"));
        // A QLabel guesses the format by default and would turn the b tags into bold type; as
        // plain text they appear as typed.
        QCOMPARE(view->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view->descriptionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view->actionButton()->text(), QStringLiteral("OK, got it"));
        QCOMPARE(view->actionButton()->width(), 161);
        QCOMPARE(view->target(), &screen);
        QVERIFY(!view->imageView()->pixmap().isNull());
    }

    // The action waits for the next pass of the event loop, and a target that is gone by then, whether
    // before or after the click, gets nothing.
    void welcomeActionIsDeferredAndSkipsAGoneTarget_data() {
        QTest::addColumn<QString>("targetGone");
        QTest::addColumn<int>("dismissals");
        QTest::newRow("target alive") << "never" << 1;
        QTest::newRow("gone before the click") << "before click" << 0;
        QTest::newRow("gone between the click and the delivery") << "after click" << 0;
    }
    void welcomeActionIsDeferredAndSkipsAGoneTarget() {
        QFETCH(QString, targetGone);
        int dismissals = 0;
        // On the heap, because each row decides when the screen dies: before the click, after it,
        // or at the end of the test.
        auto* screen = new DismissingScreen(&dismissals);
        SecondLevelWelcomeView view;
        view.setImage(QIcon(), QStringLiteral("Title"), QStringLiteral("Description"), screen,
                      &DismissingScreen::dismissWelcome, QStringLiteral("OK, got it"), 161);
        view.resize(500, 400);
        view.show();

        if (targetGone == "before click")
            delete screen;
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        // The count is still 0 even with a living target, which shows that the click queued the
        // action instead of calling it.
        QCOMPARE(dismissals, 0);
        if (targetGone == "after click")
            delete screen;
        // Posted events are delivered first and then whatever else is pending, so a queued call
        // and a zero timer would both have fired by the comparison.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTEST(dismissals, "dismissals");
        // A second pass must leave the count alone: one click gives at most one dismissal.
        QCoreApplication::processEvents();
        QTEST(dismissals, "dismissals");
        // The other two rows have deleted the screen already, and a second delete would be
        // undefined behaviour.
        if (targetGone == "never")
            delete screen;
    }

    void sheetHeaderShowsTheLastTexts() {
        ModalTitleView header;
        header.setTitle(QStringLiteral("Edit 3 Transactions"));
        header.setTitle(QStringLiteral("Edit 4 Transactions"));
        header.setSubtitle(QStringLiteral("Fields you leave <empty> keep their values."));
        QCOMPARE(header.titleLabel()->text(), QStringLiteral("Edit 4 Transactions"));
        QCOMPARE(header.subtitleLabel()->text(),
                 QStringLiteral("Fields you leave <empty> keep their values."));
        QCOMPARE(header.subtitleLabel()->textFormat(), Qt::PlainText);
        // The labels are the only store of the texts.
        header.titleLabel()->setText(QStringLiteral("Import"));
        // The text was set on the label directly, so title() returns "Import" only if it reads the
        // label rather than a copy of its own.
        QCOMPARE(header.title(), QStringLiteral("Import"));
        QCOMPARE(header.subtitle(), header.subtitleLabel()->text());
    }

    void imagesExistAndTakeThePalettesColour_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Appearance>("mode");
        for (const QString& name : toolbarImages) {
            QTest::newRow(qPrintable(name + " light")) << name << Appearance::Light;
            QTest::newRow(qPrintable(name + " dark")) << name << Appearance::Dark;
        }
    }
    void imagesExistAndTakeThePalettesColour() {
        QFETCH(QString, name);
        QFETCH(Appearance, mode);
        QVERIFY(NamedImages::exists(name));
        // A dark row passes only if the colour is picked when the icon is drawn, not when it is
        // made.
        const QIcon icon = NamedImages::templateIcon(name); // made in the light appearance
        QVERIFY(!icon.isNull());
        appearance::apply(mode);
        // Read after apply(), since a QPalette is a value and an earlier copy would keep the light
        // colours.
        const QPalette palette = QGuiApplication::palette();
        for (const auto& [iconMode, expected] :
             {std::pair{QIcon::Normal, palette.color(QPalette::Active, QPalette::ButtonText)},
              std::pair{QIcon::Disabled, TemplateIconEngine::colorForMode(QIcon::Disabled)}}) {
            // 24 by 24 at a device pixel ratio of 2.0 gives 48 by 48 pixels.
            const QImage image = icon.pixmap(QSize(24, 24), 2.0, iconMode).toImage();
            QCOMPARE(image.size(), QSize(48, 48));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Smoothed edge pixels are partly transparent and their colour can be off by
                    // rounding, so only pixels of full alpha are compared.
                    if (pixel.alpha() == 255) {
                        ++opaque;
                        QCOMPARE(pixel.rgb(), expected.rgb());
                    }
                }
            }
            // Without this an empty image would pass, as the loop would find no pixel to compare.
            // 40 is a small share of the 2304 pixels.
            QVERIFY2(opaque > 40, "the image draws something solid");
        }
    }

    // A disabled toolbar image lies much nearer the window's colour than an enabled one, in the light
    // appearance and in the dark one, whose disabled text is otherwise close to its normal text.
    void disabledImagesAreDimmedInEveryAppearance_data() {
        QTest::addColumn<Appearance>("mode");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }
    void disabledImagesAreDimmedInEveryAppearance() {
        QFETCH(Appearance, mode);
        appearance::apply(mode);
        const QPalette palette = QGuiApplication::palette();
        const QColor window = palette.color(QPalette::Window);
        const auto lightness = [](const QColor& color) { return color.lightnessF(); };
        // Both distances are differences in HSL lightness, which runs from 0 to 1. With a window
        // at 0.9 and a normal image at 0.1 the normal distance is 0.8, so the disabled one must be
        // above 0.08 and at most 0.32.
        const qreal normal =
            std::abs(lightness(TemplateIconEngine::colorForMode(QIcon::Normal)) - lightness(window));
        const qreal disabled =
            std::abs(lightness(TemplateIconEngine::colorForMode(QIcon::Disabled)) - lightness(window));
        QVERIFY2(disabled <= 0.4 * normal, qPrintable(QStringLiteral("%1 of %2").arg(disabled).arg(normal)));
        QVERIFY(disabled > 0.1 * normal); // still there to be seen
    }

    void anUnknownImageIsNothing() {
        QVERIFY(!NamedImages::exists(QStringLiteral("ButtonNothing")));
        QVERIFY(NamedImages::image(QStringLiteral("ButtonNothing"), QSize(24, 24)).isNull());
        QVERIFY(NamedImages::templateIcon(QStringLiteral("ButtonNothing")).isNull());
        // A known image from outside the toolbar list is found, so the refusals above do not come
        // from a lookup that finds nothing.
        QVERIFY(NamedImages::exists(QStringLiteral("TooltipNib")));
        QVERIFY(!NamedImages::applicationIcon().pixmap(QSize(64, 64)).isNull());
    }

    void screenshots() {
        // One test function covers both modes, so init() does not run between them and each pass
        // applies its own appearance before building anything.
        for (const auto mode : {Appearance::Light, Appearance::Dark}) {
            appearance::apply(mode);
            QWidget gallery;
            gallery.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&gallery);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);

            auto* toolbar = new QWidget;
            auto* toolbarLayout = new QHBoxLayout(toolbar);
            for (const QString& name : toolbarImages) {
                auto* button = new QToolButton;
                button->setIcon(NamedImages::templateIcon(name));
                button->setIconSize(QSize(20, 20));
                button->setFixedSize(39, 32);
                button->setEnabled(name != "ButtonScheduledSkip");
                toolbarLayout->addWidget(button);
            }
            auto* appIcon = new QLabel;
            appIcon->setPixmap(NamedImages::applicationIcon().pixmap(QSize(48, 48)));
            toolbarLayout->addWidget(appIcon);
            toolbarLayout->addStretch();
            layout->addWidget(toolbar);

            auto* header = new ModalTitleView;
            header->setTitle(QStringLiteral("Edit 4 Transactions"));
            header->setSubtitle(QStringLiteral("Only the fields you change are written to the selected "
                                               "transactions; the others keep their values."));
            header->setContentsMargins(16, 8, 16, 8);
            layout->addWidget(header);

            auto* welcome = new SecondLevelWelcomeView;
            int dismissals = 0;
            DismissingScreen screen(&dismissals);
            welcome->setImage(NamedImages::applicationIcon(), QStringLiteral("See Where Your Money Goes"),
                              QStringLiteral("Trends show your balance, income and expenses month by month. "
                                             "Choose up to five series in the toolbar."),
                              &screen, &DismissingScreen::dismissWelcome, QStringLiteral("OK, got it"), 161);
            welcome->setMinimumHeight(300);
            layout->addWidget(welcome);

            auto* bar = new StatusBar;
            bar->statusField()->setText(QStringLiteral("1,234 Transactions, Balance: $5,678.90"));
            // A pixmap is finished pixels and does not follow the palette, so it has to be made
            // after apply() in each pass of the loop.
            bar->balanceDisclosureIcon()->setPixmap(
                NamedImages::templateIcon(QStringLiteral("ButtonRight")).pixmap(QSize(12, 12)));
            bar->secondaryLabel()->setText(QStringLiteral("12 Days Left"));
            layout->addWidget(bar);

            gallery.resize(640, 620);
            gallery.show();
            // The offscreen platform is let through even if it reports no exposure; elsewhere the
            // window must really appear before it is pictured.
            QVERIFY(QTest::qWaitForWindowExposed(&gallery) || QGuiApplication::platformName() == "offscreen");
            appearance::writeScreenshot(&gallery, QStringLiteral("shellviews"), mode);
        }
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_ShellViews.moc"
