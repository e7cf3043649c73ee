/*
 * Runs the category look-up and its completions against a handful of categories saved in a fresh
 * ListFixture. The look-up test is driven by a table: each row gives a locale, the text typed and
 * the name expected back. The completion test uses its own categories and compares lists of
 * strings, not category objects.
 */
#include "transactions/CategoryLookup.h"
#include "transactions/ListFixture.h"

#include "model/CategoryDL.h"

#include <QtTest>

// The category field's look-up: the whole name, ignoring case and diacritics, never a pattern.
class tst_CategoryLookup : public QObject {
    Q_OBJECT
private slots:
    void categoryNamed_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: none

        QTest::newRow("exact") << "en_US"
                               << "Food"
                               << "Food";
        QTest::newRow("other case, white space around") << "en_US"
                                                        << "  fOOD "
                                                        << "Food";
        QTest::newRow("without its accent") << "de_DE"
                                            << "cafe"
                                            << "Café";
        // The emoji is set apart from the name, so typing both still has to find the category
        // whose name is plain "Café".
        QTest::newRow("as shown, with its emoji") << "de_DE"
                                                  << "CAFÉ ☕"
                                                  << "Café";
        // Swedish sorts Ö as a letter of its own, yet "ol" must still find "Öl" under that locale.
        QTest::newRow("sv: Öl without its dots") << "sv_SE"
                                                 << "ol"
                                                 << "Öl";
        QTest::newRow("a prefix is no name") << "en_US"
                                             << "Foo"
                                             << "";
        // Read as a wildcard, this would match both "Food" and "Fun".
        QTest::newRow("star is a character, not a pattern") << "en_US"
                                                            << "F*"
                                                            << "";
        QTest::newRow("question mark is a character") << "en_US"
                                                      << "F?od"
                                                      << "";
        // In an SQL LIKE this would match every name.
        QTest::newRow("percent is a character") << "en_US"
                                                << "%"
                                                << "";
        QTest::newRow("a name with a star is found as typed") << "en_US"
                                                              << "a*b"
                                                              << "A*B";
        QTest::newRow("blank") << "en_US"
                               << "   "
                               << "";
    }
    void categoryNamed() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        ListFixture f;
        UserLocale::setCurrentIdentifier(locale);
        for (const char* name : {"Food", "Fun", "A*B", "Öl"})
            f.category(name);
        f.category("Café")->setEmoji(QStringLiteral("☕"));
        f.save();
        const CategoryDL* category = CategoryLookup::categoryNamed(typed, f.context());
        // No match gives a null QString, which compares equal to the empty text in the table.
        QCOMPARE(category ? category->name() : QString(), found);
    }

    void completionsKeepTheTypedTextAndSortAsText() {
        ListFixture f;
        for (const char* name : {"Food", "Foreign", "fun", "Gifts", "Fòo"})
            f.category(name);
        f.save();
        // The typed letters stay and the name supplies the rest: "fo" plus "od" from "Food".
        // Unlike the look-up, accents count here, so "Fòo" is not offered.
        QCOMPARE(CategoryLookup::completions("fo", f.context()), (QStringList{"food", "foreign"}));
        QCOMPARE(CategoryLookup::completions("FO", f.context()), (QStringList{"FOod", "FOreign"}));
        // By character code ò comes after u, so "fòo" ends the list instead of standing beside
        // "food".
        QCOMPARE(CategoryLookup::completions("f", f.context()),
                 (QStringList{"food", "foreign", "fun", "fòo"}));
        QVERIFY(CategoryLookup::completions("x", f.context()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CategoryLookup)
#include "tst_CategoryLookup.moc"
