// The application in each region as a person there runs it: the process started in that region for real
// (its C library and its environment), a first run from a fresh profile to a main window with the default
// categories, a transaction typed by keyboard, a bank file imported and the list printed. Each row reads
// back what the screen and the page show and what the store file holds.

#include "ScreenFixture.h"

#include "import/CSVImportSettings.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/ImportSheet.h"
#include "model/General.h"
#include "model/Transaction.h"
#include "platform/foundation/UserLocale.h"
#include "shell/MenuCommands.h"
#include "support/KeyboardTyping.h"
#include "support/PdfText.h"
#include "support/ProcessRegion.h"
#include "transactions/AccountViewController.h"
#include "transactions/AmountField.h"
#include "transactions/CurrencyField.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"
#include "transactions/print/TransactionPrintSheet.h"
#include "transactions/print/TransactionPrinting.h"
#include "widgets/DLDatePicker.h"

#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

using namespace shelltest;

namespace {

// A region of the matrix and what a person there types and reads. Figures are the region's own texts,
// written out here as a person of the region would check them.
struct Region {
    QByteArray glibcName; // the session's LANG
    QString homeCurrency; // what the first run makes the home currency
    QString typedAmount;  // the digits of an expense of 54.20, as typed after the pre-typed minus
    QString fieldAmount;  // what the amount field shows once the typing ends
    QString listAmount;   // the expense of 54.20 in the list's amount column
    QString typedDay;     // 9 March, typed without its year
    QString fieldDay;     // what the date field shows for 9 March 2024
    QString listDay;      // 9 March 2024 in the list's date column
    // On the printed page, read without its spaces and direction marks (a page's text keeps no
    // no-break spaces, and its right-to-left runs come out in the order they are drawn):
    QString printedExpense; // the expense of 54.20
    QString printedDeposit; // the deposit of 1,234.56
    QString printedDay;     // 9 March 2024
};

// A printed page's text without its spaces and direction marks.
QString withoutSpaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}\\x{200E}\\x{200F}\\x{061C}]")));
    return text;
}

// Types the text key by key; a character beyond ASCII comes as an input method sends it, as its text.
void typeText(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (c < 0x80) {
            test::typeKeys(one);
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, test::keyTarget(), Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, test::keyTarget(), Qt::Key_unknown, one, Qt::NoModifier);
    }
}

// The columns in which a field draws its text: those whose pixels stand out from the field's base.
std::pair<int, int> drawnTextColumns(QWidget* field) {
    const QImage image = field->grab().toImage();
    const int base = field->palette().color(QPalette::Base).lightness();
    int left = image.width();
    int right = -1;
    for (int x = 4; x < image.width() - 4; ++x)
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            if (qAbs(image.pixelColor(x, y).lightness() - base) > 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The store file's text of the first column of the first row, read beside the application's connection.
QString storedText(const char* sql, const QString& parameter = QString()) {
    sqlite3* db = nullptr;
    QString text;
    if (sqlite3_open_v2(QFile::encodeName(CoreDataController::storeURL()).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray bound = parameter.toUtf8();
            if (!parameter.isNull())
                sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            else
                qWarning("%s: %s", sql, sqlite3_errmsg(db));
        } else {
            qWarning("%s: %s", sql, sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return text;
}

// The commands are there before the window is built, as the executable installs them.
struct CommandsInstalled {
    CommandsInstalled() {
        AccountViewController::install();
        ImportCommands::install();
        TransactionPrinting::install();
    }
};

// A first run in the region, through Get Started, to the main window; the profile is fresh.
class RegionWindow : private CommandsInstalled, public ScreenFixture {
public:
    explicit RegionWindow(const Region& region) : region_(region.glibcName) {
        if (!region_.entered())
            return;
        // The formats follow the session's variables, as a started program reads them, not a fixed one.
        UserLocale::setCurrentIdentifier(std::nullopt);
        profile.seams.setQtLocale(QLocale(QString::fromLatin1(region.glibcName.split('.').first())));
        profile.seams.setPrintDialogAnswerer([this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath());
            return true;
        });
        profile.seams.setFileDialogAnswerer([this](const FileDialogRequest&) { return chosenPath; });
        profile.launchAndGetStarted();
    }
    ~RegionWindow() {
        for (const char* command :
             {"importFromBank", "importFromApp", "reconcileAccount", "export", "exportCSV"})
            MenuCommands::unregisterPerformer(QString::fromLatin1(command));
    }

    bool entered() const { return region_.entered(); }
    const char* failure() const { return region_.failure(); }
    QString pdfPath() const { return profile.seams.filePath(QStringLiteral("printout.pdf")); }

    // An account in the home currency, as the new-account sheet makes one, with the bank file's mapping
    // remembered, shown in the window.
    void addAccount() {
        Account* account = newAccount(QStringLiteral("Giro"), General::homeCurrencyCode(), "0", "a");
        account->setCsvImportSettings(
            {{CSVImportSettings::CSVHasHeaderKey, true},
             {CSVImportSettings::CSVSeparateDepositWithdrawalKey, false},
             {CSVImportSettings::CSVSeparateAmountSignKey, false},
             {CSVImportSettings::CSVColumnMappingKey, QVariantMap{{CSVImportSettings::CSVDateKey, 0},
                                                                  {CSVImportSettings::CSVPayeeKey, 1},
                                                                  {CSVImportSettings::CSVAmountKey, 2}}}});
        save();
        showWindow();
        selectInSidebar(QStringLiteral("Giro"));
    }

    AccountViewController& screen() const {
        return *static_cast<AccountViewController*>(profile.app().accountViewController());
    }
    TransactionListModel& list() const { return *screen().transactionsTableController().model(); }
    TransactionsTableView* listView() const {
        return screen().transactionsView()->findChild<TransactionsTableView*>(QStringLiteral("listView"));
    }
    EditViewController* editor() const { return listView()->findChild<EditViewController*>(); }
    ImportSheet* importSheet() const { return window()->findChild<ImportSheet*>(); }
    int rowTitled(const QString& title) const {
        for (int row = 0; row < list().rowCount(); ++row)
            if (list().rowAt(row).title() == title)
                return row;
        return -1;
    }
    QString shown(int row, int column) const { return list().index(row, column).data().toString(); }

    QString chosenPath;

private:
    test::ProcessRegion region_;
};

} // namespace

Q_DECLARE_METATYPE(Region)

class tst_RegionMatrix_xcb : public QObject {
    Q_OBJECT
    void regions();

private slots:
    void firstRun_data() { regions(); }
    void firstRun();
    void transactionTypedByKeyboard_data() { regions(); }
    void transactionTypedByKeyboard();
    void bankFileImportedAndPrinted_data() { regions(); }
    void bankFileImportedAndPrinted();
};

void tst_RegionMatrix_xcb::regions() {
    QTest::addColumn<Region>("region");
    const QString nbsp(QChar(0x00A0));
    const QString narrow(QChar(0x202F));
    QTest::newRow("de_DE") << Region{
        "de_DE.UTF-8", "EUR",        "54,20",    "-54,20",    "-54,20" + nbsp + "€", "9.3.",
        "09.03.2024",  "09.03.2024", "(54,20€)", "1.234,56€", "09.03.2024"};
    QTest::newRow("fr_FR") << Region{
        "fr_FR.UTF-8", "EUR",      "54,20",    "-54,20",   "-54,20" + nbsp + "€", "9/3", "09/03/2024",
        "9 mars 2024", "(54,20€)", "1234,56€", "9mars2024"};
    QTest::newRow("ru_RU") << Region{"ru_RU.UTF-8",
                                     "RUB",
                                     "54,20",
                                     "-54,20",
                                     "-54,20" + nbsp + "₽",
                                     "9.3",
                                     "09.03.2024",
                                     "9 мар. 2024" + narrow + "г.",
                                     "(54,20₽)",
                                     "1234,56₽",
                                     "9мар.2024г."};
    QTest::newRow("en_GB") << Region{"en_GB.UTF-8", "GBP",        "54.20",    "-54.20",    "-£54.20", "9/3",
                                     "09/03/2024",  "9 Mar 2024", "(£54.20)", "£1,234.56", "9Mar2024"};
    QTest::newRow("en_US") << Region{"en_US.UTF-8", "USD",         "54.20",    "-54.20",    "-$54.20",  "3/9",
                                     "3/9/2024",    "Mar 9, 2024", "($54.20)", "$1,234.56", "Mar9,2024"};
    // The yen's full-width sign has no glyph in the suite's one font family: the page is read by its
    // figures.
    QTest::newRow("ja_JP") << Region{"ja_JP.UTF-8", "JPY",        "54",  "-54.00", "-￥54",     "3/9",
                                     "2024/03/09",  "2024/03/09", "54)", "1,235",  "2024/03/09"};
    // Arabic-Indic digits and separators, with the marks that keep the sign and the symbol in place
    // within right-to-left text.
    QTest::newRow("ar_EG") << Region{
        "ar_EG.UTF-8", "EGP", u"54\u066B20"_qs, u"\u061C-\u0665\u0664\u066B\u0662\u0660"_qs,
        u"\u061C-\u200F\u0665\u0664\u066B\u0662\u0660\u00A0\u062C.\u0645.\u200F"_qs, "9/3",
        u"\u0669\u200F/\u0663\u200F/\u0662\u0660\u0662\u0664"_qs,
        u"\u0660\u0669\u200F/\u0660\u0663\u200F/\u0662\u0660\u0662\u0664"_qs,
        u"\u0665\u0664\u066B\u0662\u0660"_qs, u"\u0661\u066C\u0662\u0663\u0664\u066B\u0665\u0666"_qs,
        // drawn right to left, the day last
        u"\u0662\u0660\u0662\u0664/\u0660\u0663/\u0660\u0669"_qs};
}

void tst_RegionMatrix_xcb::firstRun() {
    QFETCH(Region, region);
    RegionWindow f(region);
    if (!f.entered())
        QFAIL(f.failure());
    QVERIFY(f.profile.mainWindowShown());
    QVERIFY(f.profile.alerts.isEmpty());
    QVERIFY(f.profile.exits.isEmpty());
    ObjectContext& context = f.context();
    QCOMPARE(CategoryDL::countInContext(context), 8);
    QCOMPARE(storedCategoryNames().size(), 8);
    // Every rate of the currency list is stored as the list writes it, the home currency the region's.
    QCOMPARE(storedText("SELECT \"rate\" FROM \"Currency\" WHERE \"code\" = ?", QStringLiteral("BHD")),
             QStringLiteral("0.376"));
    QCOMPARE(storedText("SELECT count(*) FROM \"Currency\" WHERE trim(ifnull(\"rate\", ''), '0.') = ''"),
             QStringLiteral("0"));
    QCOMPARE(storedText("SELECT \"homeCurrencyCode\" FROM \"Global\""), region.homeCurrency);
    QCOMPARE(General::homeCurrencyCode(), region.homeCurrency);

    // A later start opens the store it made.
    f.profile.end();
    f.profile.launch();
    QTRY_VERIFY(f.profile.mainWindowShown());
    QCOMPARE(CategoryDL::countInContext(f.context()), 8);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_RegionMatrix_xcb::transactionTypedByKeyboard() {
    QFETCH(Region, region);
    RegionWindow f(region);
    if (!f.entered())
        QFAIL(f.failure());
    f.addAccount();
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QTRY_VERIFY(f.editor()->isVisible());
    AmountField* amount = f.editor()->currencyField()->amountField();
    // Every text the amount field shows on the way, in the region's own form from the first.
    QStringList amountTexts;
    QObject::connect(amount, &QLineEdit::textChanged, amount,
                     [&](const QString& text) { amountTexts.append(text); });

    typeText(QStringLiteral("Bäckerei"));
    test::pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), amount);
    typeText(region.typedAmount);
    test::pressKey(Qt::Key_Tab); // category
    test::pressKey(Qt::Key_Tab); // its Split button
    test::pressKey(Qt::Key_Tab); // notes
    test::pressKey(Qt::Key_Tab); // the day, first drawn
    DLDatePicker* day = f.editor()->datePicker();
    QCOMPARE(QApplication::focusWidget(), day->lineEdit());
    QCOMPARE(amount->text(), region.fieldAmount);
    typeText(region.typedDay);
    test::pressKey(Qt::Key_Tab);
    QCOMPARE(day->lineEdit()->text(), region.fieldDay);
    // The amount stands at the right of its field and the day at the left, as in every region, also where
    // the text itself runs right to left.
    const auto [amountLeft, amountRight] = drawnTextColumns(amount);
    QVERIFY2(
        amountLeft > amount->width() / 2 && amountRight > amount->width() * 3 / 4,
        qPrintable(QStringLiteral("%1 to %2 of %3").arg(amountLeft).arg(amountRight).arg(amount->width())));
    const auto [dayLeft, dayRight] = drawnTextColumns(day->lineEdit());
    QVERIFY2(dayLeft < day->lineEdit()->width() / 4 && dayRight < day->lineEdit()->width() * 3 / 4,
             qPrintable(
                 QStringLiteral("%1 to %2 of %3").arg(dayLeft).arg(dayRight).arg(day->lineEdit()->width())));
    screenshot(f.window(), QStringLiteral("region-editor-") + QString::fromLatin1(QTest::currentDataTag()));
    test::pressKey(Qt::Key_Return);
    QTRY_VERIFY(!f.editor()->isVisible());

    const int row = f.rowTitled(QStringLiteral("Bäckerei"));
    QVERIFY(row >= 0);
    QCOMPARE(f.shown(row, TransactionListModel::AmountColumn), region.listAmount);
    QCOMPARE(f.shown(row, TransactionListModel::DateColumn), region.listDay);
    const QString stored = QStringLiteral("SELECT \"%1\" FROM \"Transaction\" WHERE \"title\" = ?");
    QCOMPARE(storedText(stored.arg("amount").toUtf8().constData(), QStringLiteral("Bäckerei")),
             region.homeCurrency == QLatin1String("JPY") ? QStringLiteral("-54") : QStringLiteral("-54.2"));
    QCOMPARE(storedText(stored.arg("date").toUtf8().constData(), QStringLiteral("Bäckerei")),
             QStringLiteral("2024-03-09"));

    // Opened again, the amount shows in the region's form at once.
    QTest::mouseDClick(f.listView()->findChild<TransactionsTable*>()->viewport(), Qt::LeftButton, {},
                       f.listView()
                           ->findChild<TransactionsTable*>()
                           ->visualRect(f.list().index(row, TransactionListModel::DateColumn))
                           .center());
    QTRY_VERIFY(f.editor()->isVisible());
    QCOMPARE(amount->text(), region.fieldAmount);
    // Nothing on the way, typing or opening, wrote the amount in another region's form.
    const QString pointDecimal = QStringLiteral("54.2");
    if (!region.fieldAmount.contains(pointDecimal))
        for (const QString& text : amountTexts)
            QVERIFY2(!text.contains(pointDecimal), qPrintable(amountTexts.join(QStringLiteral(" | "))));
    test::pressKey(Qt::Key_Escape);
}

void tst_RegionMatrix_xcb::bankFileImportedAndPrinted() {
    QFETCH(Region, region);
    RegionWindow f(region);
    if (!f.entered())
        QFAIL(f.failure());
    f.addAccount();
    // The bank writes its own convention, whatever the reader's region; its days read one way only.
    f.chosenPath = f.profile.seams.filePath(QStringLiteral("statement.csv"));
    QFile file(f.chosenPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Date,Payee,Amount\n09/03/2024,Bäckerei,-54.20\n28/02/2024,Gehalt,\"1,234.56\"\n");
    file.close();

    f.clickToolbar(MainToolbar::kTransactionImport);
    QTRY_VERIFY(f.importSheet() && f.importSheet()->isVisible());
    ImportSheet* sheet = f.importSheet();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->currentView() != ImportController::View::Progress, 30000);
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    // The display has no window manager to give the window back its focus when the sheet ends.
    f.showWindow();

    QTRY_COMPARE(f.list().rowCount(), 2);
    screenshot(f.window(), QStringLiteral("region-list-") + QString::fromLatin1(QTest::currentDataTag()));
    const int expense = f.rowTitled(QStringLiteral("Bäckerei"));
    const int deposit = f.rowTitled(QStringLiteral("Gehalt"));
    QVERIFY(expense >= 0 && deposit >= 0);
    QCOMPARE(f.shown(expense, TransactionListModel::AmountColumn), region.listAmount);
    QCOMPARE(f.shown(expense, TransactionListModel::DateColumn), region.listDay);
    const QString stored = QStringLiteral("SELECT \"amount\" FROM \"Transaction\" WHERE \"title\" = ?");
    QCOMPARE(storedText(stored.toUtf8().constData(), QStringLiteral("Gehalt")), QStringLiteral("1234.56"));
    QCOMPARE(storedText("SELECT \"date\" FROM \"Transaction\" WHERE \"title\" = ?", QStringLiteral("Gehalt")),
             QStringLiteral("2024-02-28"));

    // Ctrl+P prints every transaction of the account: the page writes the region's amounts and days.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    const auto printSheet = [&f] { return f.window()->findChild<TransactionPrintSheet*>(); };
    QTRY_VERIFY(printSheet() && printSheet()->isVisible());
    TransactionPrintSheet* print = printSheet();
    QRadioButton* all = print->allTransactionsRadioButton();
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
    QTest::mouseClick(print->findChild<QPushButton*>(QStringLiteral("print")), Qt::LeftButton);
    const QStringList pages = test::pdfPages(f.pdfPath());
    QCOMPARE(pages.size(), 1);
    const QString page = withoutSpaces(pages.first());
    QVERIFY2(page.contains(region.printedExpense), qPrintable(pages.first()));
    QVERIFY2(page.contains(region.printedDeposit), qPrintable(pages.first()));
    QVERIFY2(page.contains(region.printedDay), qPrintable(pages.first()));
    test::pdfScreenshot(f.pdfPath(),
                        QStringLiteral("region-print-") + QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_MAIN(tst_RegionMatrix_xcb)
#include "tst_RegionMatrix_xcb.moc"
