/*
 * Checks two lookups against fixed expectations: the currency symbol for a code under a locale,
 * and the joined text of an error with its nested errors. Each symbol row is looked up twice,
 * first with the locale passed in and then with it set on the seam guard, which lives for one test
 * call.
 */
#include "model/helpers/ErrorExtensions.h"
#include "model/helpers/LocaleExtensions.h"
#include "support/SeamGuard.h"

#include <QtTest>

class TestLocaleAndErrorExtensions : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // Qt Test runs init and cleanup around each data row, so a row starts with a new guard, not
    // the one the row before it changed.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void currencySymbols_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("dollar") << "en_US"
                                << "USD"
                                << "$";
        QTest::newRow("euro") << "en_US"
                              << "EUR" << QString::fromUtf8("€");
        QTest::newRow("euro where it follows the amount") << "de_DE"
                                                          << "EUR" << QString::fromUtf8("€");
        QTest::newRow("letters") << "de_CH"
                                 << "CHF"
                                 << "CHF";
        QTest::newRow("another country's dollar") << "en_US"
                                                  << "CAD"
                                                  << "CA$";
        QTest::newRow("Arabic-Indic digits") << "ar_EG"
                                             << "EGP" << QString::fromUtf8("\u062C.\u0645.\u200F");
    }

    void currencySymbols() {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(currencySymbolForCode_dl(code, locale), symbol);
        // The one-argument overload gets no locale from its caller, so it must pick up the one set
        // here; EUR under de_DE has to give the same sign both ways.
        seams_->setLocale(locale);
        QCOMPARE(currencySymbolForCode_dl(code), symbol);
    }

    void detailedDescriptionListsTheSingleErrors() {
        Error multiple =
            Error::make(DLDataErrorDomain, 1560, QStringLiteral("Multiple validation errors occurred."));
        multiple.detailedErrors = {
            Error::make(DucatelValidationError, 1, QStringLiteral("Name is missing.")),
            Error::make(DucatelValidationError, 1, QStringLiteral("Amount is invalid."))};
        // The outer message comes first, then the nested ones in list order, each followed by a
        // space, so the text ends in a space too.
        QCOMPARE(detailedDescription(multiple),
                 QStringLiteral("Multiple validation errors occurred. Name is missing. Amount is invalid. "));
        QCOMPARE(detailedDescription(Error::make(DucatelGeneralError, 1, QStringLiteral("Failed."))),
                 QStringLiteral("Failed. "));
    }
};

QTEST_GUILESS_MAIN(TestLocaleAndErrorExtensions)
#include "tst_LocaleAndErrorExtensions.moc"
