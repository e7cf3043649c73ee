// The desktop's colour-scheme preference, read from a stand-in portal on a bus of the test's own (a private
// dbus-daemon), exactly as the application reads the session bus: the first reading, the changes the
// portal announces, a bus without the portal, and the palette the application takes for each.

#include "support/Appearance.h"
#include "support/SeamGuard.h"
#include "support/StandInPortal.h"
#include "widgets/DesktopAppearance.h"
#include "widgets/DesktopColorScheme.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
using Preference = DesktopColorScheme::Preference;
} // namespace

class tst_DesktopColorScheme : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::PrivateBus> bus_;

    std::unique_ptr<test::StandInPortal> publish(uint value) {
        auto portal = std::make_unique<test::StandInPortal>(bus_->connect("portal"), value);
        [&] { QVERIFY(portal->isPublished()); }();
        return portal;
    }

private slots:
    void initTestCase() {
        bus_ = std::make_unique<test::PrivateBus>();
        if (!bus_->isRunning())
            QSKIP("dbus-daemon is not installed (scripts/setup installs it)");
    }
    void cleanupTestCase() { bus_.reset(); }

    void theFirstReadingIsThePortalsValue_data() {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("preference");
        QTest::newRow("no preference") << 0u << int(Preference::NoPreference);
        QTest::newRow("prefer dark") << 1u << int(Preference::Dark);
        QTest::newRow("prefer light") << 2u << int(Preference::Light);
        QTest::newRow("a value of a later version") << 7u << int(Preference::NoPreference);
    }
    void theFirstReadingIsThePortalsValue() {
        QFETCH(uint, value);
        QFETCH(int, preference);
        const auto portal = publish(value);
        DesktopColorScheme scheme(bus_->connect("client"));
        QTRY_VERIFY(scheme.preference().has_value());
        QCOMPARE(int(*scheme.preference()), preference);
        QCOMPARE(portal->reads(), 1);
    }

    void aBusWithoutThePortalMeansNoPreference() {
        DesktopColorScheme scheme(bus_->connect("client"));
        QTRY_VERIFY(scheme.preference().has_value());
        QCOMPARE(*scheme.preference(), Preference::NoPreference);

        DesktopColorScheme disconnected(QDBusConnection(QStringLiteral("never connected")));
        QCOMPARE(disconnected.preference(), std::optional(Preference::NoPreference));
    }

    void changesFollowTheDesktop() {
        const auto portal = publish(0);
        DesktopColorScheme scheme(bus_->connect("client"));
        QTRY_VERIFY(scheme.preference().has_value());
        QSignalSpy changes(&scheme, &DesktopColorScheme::preferenceChanged);
        portal->announce(1);
        QTRY_COMPARE(scheme.preference(), std::optional(Preference::Dark));
        // Another setting of the portal changes nothing here.
        portal->announceOther(QStringLiteral("accent-color"), 2);
        portal->announce(2);
        QTRY_COMPARE(scheme.preference(), std::optional(Preference::Light));
        QCOMPARE(changes.size(), 2);
    }

    // A portal that announces thousands of changes reaches the scheme as a few, so that the window's
    // thread does not take each in, and the last one counts.
    void aFloodOfChangesReachesTheSchemeAsAFew() {
        const auto portal = publish(1);
        DesktopColorScheme scheme(bus_->connect("client"));
        QTRY_COMPARE(scheme.preference(), std::optional(Preference::Dark));
        QSignalSpy changes(&scheme, &DesktopColorScheme::preferenceChanged);
        QElapsedTimer flooding;
        flooding.start();
        constexpr int kChanges = 20000;
        portal->flood(kChanges, 1);
        // No preference is never among the flood's values: once it is taken, all of the flood was heard.
        portal->announce(0);
        QTRY_COMPARE_WITH_TIMEOUT(scheme.preference(), std::optional(Preference::NoPreference), 30000);
        // At most the first change at once, then one per interval, then the last.
        const qint64 handedOn = 2 + flooding.elapsed() / DesktopColorScheme::kCoalesceMs;
        QVERIFY2(
            changes.size() <= handedOn,
            qPrintable(
                QStringLiteral("%1 changes of %2 reached the scheme").arg(changes.size()).arg(kChanges + 1)));
    }

    // Light platform palette (no Qt platform theme), the desktop set to dark and back.
    void theApplicationTakesTheDesktopsAppearance() {
        test::SeamGuard guard;
        guard.setPalette(appearance::lightPalette());
        const QColor platformWindow = QApplication::palette().color(QPalette::Window);
        const auto portal = publish(1);
        DesktopColorScheme scheme(bus_->connect("client"));
        DesktopAppearance appearance(&scheme);
        QTRY_COMPARE(TrendsDefines::currentAppearance(), TrendsDefines::Appearance::Dark);
        QWidget window;
        QCOMPARE(TrendsDefines::appearanceForWindowColor(window.palette().color(QPalette::Window)),
                 TrendsDefines::Appearance::Dark);

        portal->announce(0);
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), platformWindow);
        portal->announce(1);
        QTRY_COMPARE(TrendsDefines::currentAppearance(), TrendsDefines::Appearance::Dark);
        portal->announce(2);
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), platformWindow);
    }

    // A palette the platform sets later (a platform theme following the desktop) is the platform's from
    // then on: the preference still decides over it, and no preference gives it back.
    void aLaterPlatformPaletteIsThePlatformsOwn() {
        test::SeamGuard guard;
        guard.setPalette(appearance::lightPalette());
        const auto portal = publish(1);
        DesktopColorScheme scheme(bus_->connect("client"));
        DesktopAppearance appearance(&scheme);
        QTRY_COMPARE(TrendsDefines::currentAppearance(), TrendsDefines::Appearance::Dark);
        QPalette themed = appearance::lightPalette();
        themed.setColor(QPalette::Window, QColor(0xF6, 0xF5, 0xF4));
        QApplication::setPalette(themed);
        QCOMPARE(TrendsDefines::currentAppearance(), TrendsDefines::Appearance::Dark);
        portal->announce(0);
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF6, 0xF5, 0xF4));
    }

    void thePreferenceDecidesOverThePlatformPalette_data() {
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("taken");
        const int light = int(TrendsDefines::Appearance::Light);
        const int dark = int(TrendsDefines::Appearance::Dark);
        QTest::newRow("dark over light") << int(Preference::Dark) << light << dark;
        QTest::newRow("light over dark") << int(Preference::Light) << dark << light;
        QTest::newRow("none keeps light") << int(Preference::NoPreference) << light << light;
        QTest::newRow("none keeps dark") << int(Preference::NoPreference) << dark << dark;
    }
    void thePreferenceDecidesOverThePlatformPalette() {
        QFETCH(int, preference);
        QFETCH(int, platform);
        QFETCH(int, taken);
        QCOMPARE(int(DesktopAppearance::appearanceFor(Preference(preference),
                                                      TrendsDefines::Appearance(platform))),
                 taken);
    }
};

QTEST_MAIN(tst_DesktopColorScheme)
#include "tst_DesktopColorScheme.moc"
