/*
 * Checks the named palette: which names have colours, that each accessor agrees with its name, and
 * how the current appearance is chosen. A lookup can be given an appearance or left to use the
 * desktop's current one, which is derived from the lightness of the window colour. Tests that
 * depend on the current appearance set it with appearance::apply(), as no init() resets it between
 * them; the others name the appearance or pass a colour directly.
 */
#include "support/Appearance.h"
#include "widgets/TrendsDefines.h"

#include <QtTest>

using Appearance = TrendsDefines::Appearance;
Q_DECLARE_METATYPE(Appearance)

class TestTrendsDefines : public QObject {
    Q_OBJECT
private slots:
    // The names the screens ask for and those of the palette operations.
    void everyNameHasALightAndADarkColour_data() {
        QTest::addColumn<QString>("name");
        // A name missing from the palette fails in a row of its own, so a new name that screens
        // look up belongs in this list.
        for (const char* name : {"ColorPaletteBlue",
                                 "ColorPaletteGreen",
                                 "ColorDepositAmountGreen",
                                 "ColorPaletteRed",
                                 "ColorPaletteYellow",
                                 "ColorPalettePink",
                                 "ColorPaletteTeal",
                                 "ColorPaletteOrange",
                                 "ColorPalettePurple",
                                 "ColorPaletteGray",
                                 "ColorStatusBar",
                                 "ColorStatusBarBorder",
                                 "ColorGridLine",
                                 "ColorEditViewBackground",
                                 "ColorEditViewBorder",
                                 "ColorScheduledSectionBackground",
                                 "ColorTrendDivider",
                                 "ColorTrendDot",
                                 "ColorTrendYLabelBackground",
                                 "ColorBudgetBackground",
                                 "ColorBudgetHighlight",
                                 "ColorUpsellWindow",
                                 "ColorUpsellSubscribeButtonBorder"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyNameHasALightAndADarkColour() {
        QFETCH(QString, name);
        // Both appearances are asked for explicitly, so the result does not depend on the
        // desktop's current palette.
        const auto light = TrendsDefines::colorWithName(name, Appearance::Light);
        const auto dark = TrendsDefines::colorWithName(name, Appearance::Dark);
        // Presence is checked first: a failed QVERIFY leaves the function, so the comparison below
        // never dereferences an absent colour.
        QVERIFY(light && light->isValid());
        QVERIFY(dark && dark->isValid());
        QVERIFY2(*light != *dark, "a colour that never changes belongs in code, not in the palette");
    }

    // The names the screens ask for, and the palette operations' colours, which are the reference colours
    // in the light appearance.
    void operationsAnswerTheirNamedColours_data() {
        // The accessor and the palette name are given separately because they need not match:
        // amountGreen() belongs to ColorDepositAmountGreen.
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        QTest::newRow("blue") << TrendsDefines::blue() << "ColorPaletteBlue"
                              << "55B0E4";
        QTest::newRow("green") << TrendsDefines::green() << "ColorPaletteGreen"
                               << "62C749";
        QTest::newRow("amountGreen") << TrendsDefines::amountGreen() << "ColorDepositAmountGreen"
                                     << "469E45";
        QTest::newRow("red") << TrendsDefines::red() << "ColorPaletteRed"
                             << "EC7663";
        QTest::newRow("yellow") << TrendsDefines::yellow() << "ColorPaletteYellow"
                                << "FCD219";
        QTest::newRow("pink") << TrendsDefines::pink() << "ColorPalettePink"
                              << "E67BAB";
        QTest::newRow("teal") << TrendsDefines::teal() << "ColorPaletteTeal"
                              << "2BC89A";
        QTest::newRow("orange") << TrendsDefines::orange() << "ColorPaletteOrange"
                                << "EC992A";
        QTest::newRow("purple") << TrendsDefines::purple() << "ColorPalettePurple"
                                << "B58FF2";
        QTest::newRow("gray") << TrendsDefines::gray() << "ColorPaletteGray"
                              << "9B9B9B";
    }
    void operationsAnswerTheirNamedColours() {
        QFETCH(QColor, colour);
        QFETCH(QString, name);
        QFETCH(QString, reference);
        appearance::apply(Appearance::Light);
        QCOMPARE(colour, *TrendsDefines::colorWithName(name, Appearance::Light));
        // For blue, name() gives a hash sign and 55b0e4; mid(1) drops the sign and toUpper() makes
        // it 55B0E4, the form used in the rows.
        QCOMPARE(colour.name(QColor::HexRgb).mid(1).toUpper(), reference);
    }

    void anUnknownNameHasNoColourWhateverItsReference_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hex");
        // 8B4513 is a readable colour, so a lookup that fell back on the reference would return it
        // and fail the test.
        QTest::newRow("unknown with a reference") << "ColorPaletteBrown"
                                                  << "8B4513";
        QTest::newRow("empty name") << ""
                                    << "55B0E4";
        // The reference is the one that belongs to ColorPaletteBlue, but names are matched with
        // their case.
        QTest::newRow("case differs") << "colorpaletteblue"
                                      << "55B0E4";
    }
    void anUnknownNameHasNoColourWhateverItsReference() {
        QFETCH(QString, name);
        QFETCH(QString, hex);
        // Covers both forms of the lookup, the one with a reference and the one with an
        // appearance; each must return nothing.
        QVERIFY(!TrendsDefines::colorWithName(name, hex));
        QVERIFY(!TrendsDefines::colorWithName(name, Appearance::Dark));
    }

    void darkIsChosenByTheWindowColoursLightness_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<Appearance>("expected");
        QTest::newRow("Fusion light") << QColor(0xEF, 0xEF, 0xEF) << Appearance::Light;
        QTest::newRow("Breeze dark") << QColor(0x31, 0x36, 0x3B) << Appearance::Dark;
        QTest::newRow("black") << QColor(Qt::black) << Appearance::Dark;
        // 0x80 is 128 of 255, about 0.502, and counts as light. 0x7F in the next row is 127, about
        // 0.498, and counts as dark, so the border lies between two neighbouring greys.
        QTest::newRow("middle grey is light") << QColor(0x80, 0x80, 0x80) << Appearance::Light;
        QTest::newRow("just below the middle") << QColor(0x7F, 0x7F, 0x7F) << Appearance::Dark;
        // HSL lightness averages the largest and the smallest channel: (0x70 + 0x10) / 2 is 64 of
        // 255, about 0.25, so a strong colour does not make a window light.
        QTest::newRow("saturated dark blue") << QColor(0x10, 0x20, 0x70) << Appearance::Dark;
        QTest::newRow("pale yellow") << QColor(0xFF, 0xF8, 0xC0) << Appearance::Light;
    }
    void darkIsChosenByTheWindowColoursLightness() {
        QFETCH(QColor, window);
        QFETCH(Appearance, expected);
        // The answer comes from the colour passed in, so no palette has to be applied for these
        // rows.
        QCOMPARE(TrendsDefines::appearanceForWindowColor(window), expected);
    }

    void lookupsFollowAChangeOfTheDesktopPalette() {
        // Going dark and then light again shows that no answer is kept from an earlier appearance.
        appearance::apply(Appearance::Dark);
        QCOMPARE(TrendsDefines::currentAppearance(), Appearance::Dark);
        QCOMPARE(TrendsDefines::red(), *TrendsDefines::colorWithName("ColorPaletteRed", Appearance::Dark));
        // The form without an appearance must pick the current one by itself, so it has to equal
        // the explicit dark lookup here.
        QCOMPARE(*TrendsDefines::colorWithName("ColorGridLine"),
                 *TrendsDefines::colorWithName("ColorGridLine", Appearance::Dark));

        appearance::apply(Appearance::Light);
        QCOMPARE(TrendsDefines::currentAppearance(), Appearance::Light);
        QCOMPARE(TrendsDefines::red(), *TrendsDefines::colorWithName("ColorPaletteRed", Appearance::Light));
    }
};

QTEST_MAIN(TestTrendsDefines)
#include "tst_TrendsDefines.moc"
