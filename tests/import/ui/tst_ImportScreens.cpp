// Importing and exporting from the main window: the toolbar's import item and the File and Account menus
// open the sheets; files are chosen through the file-dialog seam and alerts answered through the alert
// seam. Each bank file of the fixtures goes into an empty account; the merge of a bank file and files of
// another application run in the background with progress and a way to stop them.

#include "../../transactions/WindowFixture.h"

#include "import/ui/CSVRowsModel.h"
#include "import/ui/CSVSettingView.h"
#include "import/ui/ImportCommands.h"
#include "import/ui/ImportFromAppSheet.h"
#include "import/ui/ImportSheet.h"
#include "import/ui/PopupHeaderView.h"
#include "import/ui/ReconcileSheet.h"
#include "model/CategoryDL.h"
#include "platform/foundation/DateText.h"
#include "shell/CommandRouter.h"
#include "shell/MenuCommands.h"
#include "shell/sidebar/SidebarModel.h"
#include "widgets/ModalTitleView.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace transactionstest;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/import/fixtures/") + name;
}

// An OFX checking statement of one line, of the bank `bankID`'s account `number`.
QByteArray checkingStatement(const QByteArray& bankID, const QByteArray& number, const QByteArray& fitID) {
    return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
           "<BANKACCTFROM><BANKID>" +
           bankID + "<ACCTID>" + number +
           "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20230101<DTEND>20231231\n"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230105<TRNAMT>-4.25<FITID>" +
           fitID +
           "<NAME>Grocer</STMTTRN>\n</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20231231</LEDGERBAL>"
           "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// An OFX statement of `lines` lines, each its own fitID and payee, over the days of 2023.
QByteArray largeStatement(int lines) {
    QByteArray text("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                    "<CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>123456789<ACCTTYPE>CHECKING</BANKACCTFROM>"
                    "<BANKTRANLIST><DTSTART>20230101<DTEND>20231231\n");
    for (int line = 0; line < lines; ++line)
        text.append(QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2023%1%2<TRNAMT>-%3.25<FITID>F%4"
                                   "<NAME>Payee %5</STMTTRN>\n")
                        .arg(line % 12 + 1, 2, 10, QLatin1Char('0'))
                        .arg(line % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(line % 97)
                        .arg(line)
                        .arg(line % 300)
                        .toUtf8());
    text.append("</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20231231</LEDGERBAL></STMTRS></STMTTRNRS>"
                "</BANKMSGSRSV1></OFX>\n");
    return text;
}

// The commands are there before the window is built, as the executable installs them.
struct ImportCommandsInstalled {
    ImportCommandsInstalled() { ImportCommands::install(); }
};

// The main window of WindowFixture with the import commands and one empty checking account, "Bank".
class ImportWindow : private ImportCommandsInstalled, public WindowFixture {
public:
    ImportWindow() {
        Account* bank = Account::insertInContext(context());
        bank->setName(QStringLiteral("Bank"));
        bank->setType(QStringLiteral("checking"));
        bank->setCurrencyCode(QStringLiteral("USD"));
        profile.app().save();
        QCoreApplication::processEvents();
        bankID = bank->objectID();
        profile.seams.setFileDialogAnswerer([this](const FileDialogRequest& request) {
            requests.append(request);
            return chosenPath;
        });
    }
    ~ImportWindow() {
        for (const char* command :
             {"importFromBank", "importFromApp", "reconcileAccount", "export", "exportCSV"})
            MenuCommands::unregisterPerformer(QString::fromLatin1(command));
    }

    Account* bank() const { return Account::findByID(bankID, context()); }
    // The sheets the commands open on the window, once opened.
    ImportSheet* sheet() const { return window()->findChild<ImportSheet*>(); }
    ImportFromAppSheet* appSheet() const { return window()->findChild<ImportFromAppSheet*>(); }
    qint64 transactionsIn(const Account* account) const {
        return account ? account->transactions().size() : -1;
    }
    bool undoOffered() const {
        QCoreApplication::processEvents();
        return context().canUndo() && window()->menuAction(QStringLiteral("undo"))->isEnabled();
    }
    qint64 storedTransactions() const {
        std::unique_ptr<ObjectContext> fresh = context().store().newContext();
        return Transaction::countInContext(*fresh);
    }

    // The toolbar's import item on the account's screen, then the file and Import, up to the end of
    // the merge.
    void openBankImport(const QString& accountName, const QString& path) {
        clickImport(accountName, path);
        awaitMerge();
    }
    // The same while the merge is under way.
    void startBankImport(const QString& accountName, const QString& path) {
        clickImport(accountName, path);
        QCOMPARE(sheet()->currentView(), ImportController::View::Progress);
    }
    void clickImport(const QString& accountName, const QString& path) {
        selectInSidebar(accountName);
        clickToolbar(MainToolbar::kTransactionImport);
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        chosenPath = path;
        QTest::mouseClick(sheet()->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
        QVERIFY(sheet()->importButton()->isEnabled());
        QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    }
    // Until the merge has handled some of its lines, with the window's loop turning.
    void awaitProgress(int lines) {
        QTRY_VERIFY_WITH_TIMEOUT(
            sheet()->progressBar()->maximum() == lines && sheet()->progressBar()->value() > 0, 30000);
    }
    // The balance the sidebar shows for the account.
    QString sidebarBalance(const QString& title) const {
        QAbstractItemModel* model = window()->sourceList()->model();
        const QModelIndexList rows = model->match(model->index(0, 0), Qt::DisplayRole, title, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        return rows.isEmpty() ? QString() : rows.first().data(SidebarModel::BalanceTextRole).toString();
    }
    // Account > Reconcile on the selected account, then the file: Choose... and Reconcile in its sheet.
    ReconcileSheet* openReconcile() {
        chooseMenu(QStringLiteral("reconcileAccount"));
        ReconcileSheet* reconcile = window()->findChild<ReconcileSheet*>();
        [&] { QTRY_VERIFY(reconcile && reconcile->isVisible()); }();
        return QTest::currentTestFailed() ? nullptr : reconcile;
    }
    void reconcileWith(ReconcileSheet* reconcile, const QString& path) {
        chosenPath = path;
        QTest::mouseClick(reconcile->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
        QTest::mouseClick(reconcile->findChild<QPushButton*>(QStringLiteral("reconcileButton")),
                          Qt::LeftButton);
    }
    // The merge runs on its own thread: its end comes through the event loop, and the progress page goes.
    void awaitMerge() {
        QTRY_VERIFY_WITH_TIMEOUT(!sheet() || sheet()->currentView() != ImportController::View::Progress,
                                 30000);
    }
    // A file of the test's own, with these bytes.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = profile.seams.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("the test file could not be written");
        return path;
    }
    // Import from App on the account "Bank", through the menu, up to the button that starts the import.
    ImportFromAppSheet* openAppImport(const QString& path, bool askForDateFormat = false) {
        selectInSidebar(QStringLiteral("Bank"));
        chooseMenu(QStringLiteral("importFromApp"));
        ImportFromAppSheet* shown = appSheet();
        if (!shown || !shown->isVisible())
            return nullptr;
        chosenPath = path;
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
        if (askForDateFormat)
            shown->askForFormatCheckbox()->click();
        QTest::mouseClick(shown->importButton(), Qt::LeftButton);
        return shown;
    }
    // The menu command, once the menus show it enabled.
    void chooseMenu(const QString& command) {
        QAction* action = CommandRouter::of(window())->action(command);
        QVERIFY2(action, qPrintable(command));
        QTRY_VERIFY2(action->isEnabled(), qPrintable(command));
        action->trigger();
    }
    // Maps the CSV view's columns through its header menus: Date, Payee, Amount with a header row.
    void mapDatePayeeAmount(CSVSettingView* view) {
        const QStringList titles{QStringLiteral("Date"), QStringLiteral("Payee"), QStringLiteral("Amount")};
        for (int column = 0; column < 3; ++column) {
            chooseFromHeaderMenu(view, column, titles.at(column));
        }
        QTest::mouseClick(view->hasHeaderCheckbox(), Qt::LeftButton, {},
                          QPoint(4, view->hasHeaderCheckbox()->height() / 2));
    }
    // Clicks the column's header and picks the menu item of that title when the menu shows.
    void chooseFromHeaderMenu(CSVSettingView* view, int column, const QString& title) {
        bool picked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text() == title) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    picked = true;
                    return;
                }
            menu->close();
        });
        auto* header = qobject_cast<PopupHeaderView*>(view->tableView()->horizontalHeader());
        QVERIFY(header);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->sectionRect(column).center());
        QVERIFY2(picked, qPrintable(title));
    }

    ObjectID bankID;
    QString chosenPath;
    QList<FileDialogRequest> requests;
};

} // namespace

class tst_ImportScreens : public QObject {
    Q_OBJECT
private slots:
    void eachBankFixtureImportsOrSaysWhy_data();
    void eachBankFixtureImportsOrSaysWhy();
    void theSameFileTwiceAddsNothing();
    void aStatementOfAnotherCurrencyOrAccountIsAskedAbout();
    void aStatementIsKnownByItsBankAndNumber_data();
    void aStatementIsKnownByItsBankAndNumber();
    void aQuestionAnsweredBeforeTheDateOrderIsNotAskedAgain_data();
    void aQuestionAnsweredBeforeTheDateOrderIsNotAskedAgain();
    void aFileOfTwoStatementsAsksWhichAccount();
    void csvColumnsAreMappedThroughTheHeaderAndRemembered();
    void aDateOrderThatReadsBothWaysIsConfirmedFirst_data();
    void aDateOrderThatReadsBothWaysIsConfirmedFirst();
    void anExportedAccountComesBackThroughTheBankImport_data();
    void anExportedAccountComesBackThroughTheBankImport();
    void aCSVSignColumnOfDebitAndCreditIsPlacedByItself();
    void namesAndExtensionsTheBankImportRefuses();
    void datesThatNeverReadBringAdviceOnTheFourthTry();
    void theImportSettingsAreKeptOnTheAccount();
    void anAccountsFileOfAnotherApplicationBecomesAccounts();
    void abortLeavesTheDatabaseAsItWasWhileTheWindowAnswers();
    void aLargeBankFileMergesInTheBackgroundWithProgress();
    void cancellingABankMergeLeavesTheDatabaseAsItWas();
    void theBankFileIsReadWhileTheWindowAnswers();
    void aSaveInTheWindowDuringABankMergeIsKept();
    void aFailedImportRetriedAfterTheDateFormatAddsEachLineOnce();
    void anImportThatCreatesNothingEnds();
    void reconcileShowsWhatDoesNotMatch();
    void reconcileAfterAnImportSaysWhyItsLinesDoNotMatchYet();
    void exportsWriteTheAccountThroughTheSavePanel();
    void theBankSheetFirstShowsTheAccountsDefaults_data();
    void theBankSheetFirstShowsTheAccountsDefaults();
    void theDateOrderQuestionStartsFromTheAccountsOrder_data();
    void theDateOrderQuestionStartsFromTheAccountsOrder();
    void aDateOrderThePersonChoseOutlivesTheNextGuess_data();
    void aDateOrderThePersonChoseOutlivesTheNextGuess();
    void theAppImportStartsOnTheAccountShown_data();
    void theAppImportStartsOnTheAccountShown();
    void theAppImportsDateQuestionStartsOnTheGuessOrMonthFirst_data();
    void theAppImportsDateQuestionStartsOnTheGuessOrMonthFirst();
};

void tst_ImportScreens::eachBankFixtureImportsOrSaysWhy_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("added");     // -1: an alert instead of a summary
    QTest::addColumn<QString>("alert"); // a part of the alert's informative text: the reader's reason
    QTest::newRow("sgml") << "sgml_checking.ofx" << 3 << "";
    QTest::newRow("sgml crlf") << "sgml_checking_crlf.ofx" << 3 << "";
    QTest::newRow("credit card") << "creditcard.qfx" << 2 << "";
    QTest::newRow("cdata payee") << "cdata_payee.ofx" << 2 << "";
    QTest::newRow("1252 accents") << "charset1252_accents.ofx" << 1 << "";
    QTest::newRow("decimal comma") << "decimal_comma.ofx" << 2 << "";
    QTest::newRow("exponent") << "exponent_trnamt.ofx" << -1 << "it has an exponent";
    QTest::newRow("shared fitid") << "fitid_shared.ofx" << 2 << "";
    QTest::newRow("headerless") << "headerless_closed.ofx" << 2 << "";
    QTest::newRow("payee aggregate") << "payee_aggregate.ofx" << -1
                                     << "Expected 0 or 1 NAME(s), got 2 instead";
    QTest::newRow("transfer") << "transfer_acctto.ofx" << -1 << "Expected 1 ACCTID(s), got 2 instead";
    QTest::newRow("truncated") << "truncated_statement.ofx" << -1 << "lacks the closing balance";
    QTest::newRow("bad balance") << "bad_balamt.ofx" << -1 << "in BALAMT";
    QTest::newRow("bad date") << "bad_dtposted.ofx" << -1 << "in DTPOSTED";
    QTest::newRow("bad amount") << "bad_trnamt.ofx" << -1 << "in TRNAMT";
    QTest::newRow("investment") << "investment_only.ofx" << -1 << "investment statement";
    QTest::newRow("html") << "not_ofx_html.ofx" << -1 << "This is not a bank activity file.";
    QTest::newRow("signon error") << "signon_error.ofx" << -1 << "refused the sign-on";
    QTest::newRow("bank qif") << "bank.qif" << 3 << "";
    QTest::newRow("qif 1252") << "bank_1252.qif" << 2 << "";
    QTest::newRow("qif cr") << "bank_cr.qif" << 3 << "";
    QTest::newRow("qif empty record") << "bank_empty_record.qif" << 2 << "";
    QTest::newRow("qif exponent") << "bank_exponent.qif" << -1 << "it has an exponent";
    QTest::newRow("qif missing date") << "bank_missing_date.qif" << -1 << "Missing date in record.";
    QTest::newRow("csv blank lines") << "blank_lines_before_header.csv" << 1 << "";
    QTest::newRow("csv empty payee") << "empty_payee.csv" << 2 << "";
    QTest::newRow("csv quoted") << "quoted.csv" << 2 << "";
    QTest::newRow("csv semicolon") << "semicolon_latin1.csv" << 2 << "";
    QTest::newRow("csv utf16") << "tabs_utf16.csv" << 2 << "";
    QTest::newRow("csv trailing") << "trailing_blank.csv" << 2 << "";
    QTest::newRow("csv unbalanced") << "unbalanced_quote.csv" << -1 << "never closed";
    QTest::newRow("accounts file") << "app_accounts.qif" << -1 << "This file holds the accounts of another";
}

void tst_ImportScreens::eachBankFixtureImportsOrSaysWhy() {
    QFETCH(QString, file);
    QFETCH(int, added);
    QFETCH(QString, alert);
    ImportWindow f;
    // Files in euros go into the dollar account all the same.
    f.profile.answer = [](const AlertRequest& request) {
        return request.messageText == QStringLiteral("This file may belong to another account.")
                   ? 0
                   : request.defaultButton;
    };
    f.openBankImport(QStringLiteral("Bank"), fixture(file));
    ImportSheet* sheet = f.sheet();
    // The questions a file may raise: the mapping of a CSV file, the order of its dates.
    for (int step = 0; step < 4; ++step) {
        if (sheet->currentView() == ImportController::View::CSVSettings) {
            f.mapDatePayeeAmount(sheet->findChild<CSVSettingView*>());
            QTest::mouseClick(sheet->findChild<CSVSettingView*>()->importButton(), Qt::LeftButton);
            f.awaitMerge();
        } else if (sheet->currentView() == ImportController::View::DateOrder) {
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                              Qt::LeftButton);
            f.awaitMerge();
        } else {
            break;
        }
    }
    const QString outcome =
        sheet->currentView() == ImportController::View::Summary
            ? QStringLiteral("summary: %1 | %2 | %3 | %4")
                  .arg(sheet->summaryTitle()->text(), sheet->matchedLabel()->text(),
                       sheet->newLabel()->text(), sheet->duplicateLabel()->text())
            : QStringLiteral("alert: %1 | %2")
                  .arg(f.profile.alerts.isEmpty() ? QString() : f.profile.alerts.last().messageText,
                       f.profile.alerts.isEmpty() ? QString() : f.profile.alerts.last().informativeText);
    if (added >= 0) {
        QCOMPARE(sheet->currentView(), ImportController::View::Summary);
        QCOMPARE(f.transactionsIn(f.bank()), qint64(added));
        // The list shows the imported lines of the account, which is selected.
        QCOMPARE(f.profile.app().selectedSourceListItem().objectID, f.bankID);
        QTRY_COMPARE(f.list().model()->rowCount(), added);
    } else {
        QVERIFY2(!f.profile.alerts.isEmpty(), qPrintable(outcome));
        const AlertRequest& shown = f.profile.alerts.last();
        QCOMPARE(shown.messageText, QStringLiteral("The selected file could not be imported."));
        QVERIFY2(shown.informativeText.contains(alert), qPrintable(outcome));
        QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    }
}

void tst_ImportScreens::theSameFileTwiceAddsNothing() {
    ImportWindow f;
    // An edit before the import is undoable until the import; after it Undo offers nothing.
    f.bank()->setName(QStringLiteral("Bank"));
    f.bank()->setStartBalance(test::dec("5"));
    f.profile.app().save();
    QVERIFY(f.undoOffered());
    f.clickImport(QStringLiteral("Bank"), fixture("sgml_checking.ofx"));
    // The sheet says what the import takes: the empty account has no bank line to name.
    QCOMPARE(f.sheet()->startDateField()->text(),
             QStringLiteral("Every transaction of the file will be imported."));
    f.awaitMerge();
    QVERIFY(!f.undoOffered());
    QCOMPARE(f.sheet()->summaryTitle()->text(), QStringLiteral("3 transactions were imported"));
    QCOMPARE(f.sheet()->newLabel()->text(), QStringLiteral("3 were new transactions"));
    QVERIFY(!f.sheet()->duplicateLabel()->isVisibleTo(f.sheet()));
    // The first statement sets the start balance so that the balance is the bank's.
    QCOMPARE(f.bank()->balance(), test::dec("1237.50"));
    shelltest::screenshot(f.sheet(), QStringLiteral("import-summary"));
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.sheet()->isVisible());

    const qint64 stored = f.storedTransactions();
    f.clickImport(QStringLiteral("Bank"), fixture("sgml_checking.ofx"));
    QCOMPARE(
        f.sheet()->startDateField()->text(),
        QStringLiteral("The latest transaction from the bank is of 1/9/2023. Every transaction of the file "
                       "that is not in the account yet will be imported."));
    f.awaitMerge();
    QCOMPARE(f.sheet()->summaryTitle()->text(), QStringLiteral("0 transactions were imported"));
    QCOMPARE(f.sheet()->duplicateLabel()->text(), QStringLiteral("3 duplicates were not imported"));
    QVERIFY(f.sheet()->duplicateLabel()->isVisibleTo(f.sheet()));
    QCOMPARE(f.storedTransactions(), stored);
    QCOMPARE(f.bank()->balance(), test::dec("1237.50"));
}

// A CAD statement into a euro account, or another bank account's statement into an account that imported
// one before: the person is told and chooses; Cancel, the default, imports nothing.
void tst_ImportScreens::aStatementOfAnotherCurrencyOrAccountIsAskedAbout() {
    ImportWindow f;
    f.bank()->setCurrencyCode(QStringLiteral("EUR"));
    f.openBankImport(QStringLiteral("Bank"), fixture("cad_checking.ofx"));
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("This file may belong to another account."));
    QCOMPARE(f.profile.alerts.first().informativeText,
             QStringLiteral(
                 "Its amounts are in CAD, and \"Bank\" is an account in EUR: they would be stored as EUR "
                 "without conversion. Import it into \"Bank\" all the same?"));
    QCOMPARE(f.profile.alerts.first().buttons, (QStringList{"Import", "Cancel"}));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));

    f.profile.answer = [](const AlertRequest&) { return 0; };
    f.openBankImport(QStringLiteral("Bank"), fixture("cad_checking.ofx"));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(2));
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.sheet()->isVisible());

    // The same statement again is no question; another bank account's is, even in the account's currency.
    f.profile.alerts.clear();
    f.profile.answer = {};
    f.openBankImport(QStringLiteral("Bank"), fixture("cad_checking.ofx"));
    QCOMPARE(f.profile.alerts.size(), 1); // the currency still differs
    f.bank()->setCurrencyCode(QStringLiteral("USD"));
    f.profile.alerts.clear();
    f.openBankImport(QStringLiteral("Bank"), fixture("sgml_checking.ofx"));
    QCOMPARE(f.profile.alerts.size(), 1);
    QVERIFY2(f.profile.alerts.first().informativeText.startsWith(
                 QStringLiteral("It is the statement of Checking xxxx6789, and \"Bank\" last imported the "
                                "statement of another bank account.")),
             qPrintable(f.profile.alerts.first().informativeText));
    QCOMPARE(f.transactionsIn(f.bank()), qint64(2));
}

// The account a statement belongs to is its bank's and its number together: the same number at another
// bank is another account's statement, asked about; Cancel, the default, imports nothing of it.
void tst_ImportScreens::aStatementIsKnownByItsBankAndNumber_data() {
    QTest::addColumn<QByteArray>("bankID");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("asked");
    QTest::newRow("the same bank and number")
        << QByteArray("021000021") << QByteArray("555123456789") << false;
    QTest::newRow("the same number at another bank")
        << QByteArray("026009593") << QByteArray("555123456789") << true;
    QTest::newRow("another number at the same bank")
        << QByteArray("021000021") << QByteArray("555000006789") << true;
}

void tst_ImportScreens::aStatementIsKnownByItsBankAndNumber() {
    QFETCH(QByteArray, bankID);
    QFETCH(QByteArray, number);
    QFETCH(bool, asked);
    ImportWindow f;
    f.openBankImport(
        QStringLiteral("Bank"),
        f.writeFile(QStringLiteral("first.ofx"), checkingStatement("021000021", "555123456789", "FIRST-1")));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QVERIFY(f.profile.alerts.isEmpty());
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.sheet()->isVisible());

    f.openBankImport(QStringLiteral("Bank"),
                     f.writeFile(QStringLiteral("next.ofx"), checkingStatement(bankID, number, "NEXT-1")));
    if (!asked) {
        QVERIFY(f.profile.alerts.isEmpty());
        QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
        QCOMPARE(f.transactionsIn(f.bank()), qint64(2));
        return;
    }
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("This file may belong to another account."));
    QVERIFY2(f.profile.alerts.first().informativeText.startsWith(
                 QStringLiteral("It is the statement of Checking xxxx6789, and \"Bank\" last imported the "
                                "statement of another bank account.")),
             qPrintable(f.profile.alerts.first().informativeText));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(1));
}

// A question the person answered before the order of the dates (here: the categories a bank import does
// not keep) is not asked again when the import goes on from the date order, whether the order was
// guessed and confirmed or the stored order failed to read the dates.
void tst_ImportScreens::aQuestionAnsweredBeforeTheDateOrderIsNotAskedAgain_data() {
    QTest::addColumn<QString>("storedOrder");
    QTest::addColumn<QByteArray>("lastDay"); // the others read both ways
    QTest::newRow("the guessed order confirmed") << QString() << QByteArray("01/04/2023");
    QTest::newRow("the stored order does not read") << QStringLiteral("MDY") << QByteArray("25/04/2023");
}

void tst_ImportScreens::aQuestionAnsweredBeforeTheDateOrderIsNotAskedAgain() {
    QFETCH(QString, storedOrder);
    QFETCH(QByteArray, lastDay);
    ImportWindow f;
    f.bank()->setQifDateOrder(storedOrder);
    f.profile.app().save();
    f.profile.answer = [](const AlertRequest& request) {
        return request.buttons.value(0) == QStringLiteral("Import") ? 0 : request.defaultButton;
    };
    f.openBankImport(QStringLiteral("Bank"), f.writeFile(QStringLiteral("categories.qif"),
                                                         "!Type:Bank\nD01/02/2023\nT-1.00\nPFirst\nLFood\n^\n"
                                                         "D01/03/2023\nT-2.00\nPSecond\n^\n"
                                                         "D" +
                                                             lastDay + "\nT-3.00\nPThird\n^\n"));
    ImportSheet* sheet = f.sheet();
    QCOMPARE(f.profile.alerts.size(), 1);
    QVERIFY2(f.profile.alerts.first().messageText.startsWith(QStringLiteral("This file holds categories")),
             qPrintable(f.profile.alerts.first().messageText));
    QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QComboBox* order = sheet->dateOrderPopupPrompt();
    order->setCurrentIndex(order->findData(ImportController::kDMY));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                      Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(3));
}

void tst_ImportScreens::aFileOfTwoStatementsAsksWhichAccount() {
    ImportWindow f;
    f.openBankImport(QStringLiteral("Bank"), fixture("two_statements.ofx"));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::AccountSelection);
    shelltest::screenshot(f.sheet(), QStringLiteral("import-account-choice"));
    QCOMPARE(f.sheet()->modalTitleView()->title(), QStringLiteral("Choose Account"));
    QComboBox* accounts = f.sheet()->accountsPopup();
    QCOMPARE(accounts->count(), 2);
    QCOMPARE(accounts->itemText(0), QStringLiteral("Checking xxxxHK-1"));
    QCOMPARE(accounts->itemText(1), QStringLiteral("Credit Card xxxxCC-2"));
    accounts->setCurrentIndex(0);
    QTest::keyClick(f.sheet(), Qt::Key_Return);
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(1));
}

void tst_ImportScreens::csvColumnsAreMappedThroughTheHeaderAndRemembered() {
    ImportWindow f;
    f.openBankImport(QStringLiteral("Bank"), fixture("quoted.csv"));
    ImportSheet* sheet = f.sheet();
    QCOMPARE(sheet->currentView(), ImportController::View::CSVSettings);
    CSVSettingView* view = sheet->findChild<CSVSettingView*>();
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(
        view->instructionField()->text(),
        QStringLiteral("Please identify the date, payee and amount fields below by clicking on their column "
                       "headers."));
    QVERIFY(!view->importButton()->isEnabled());
    QVERIFY(view->model()->isGreyed(1, 0));
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        QVERIFY(view->tableView()->columnWidth(column) >= 80);
        QVERIFY(view->tableView()->columnWidth(column) <= 160);
    }
    f.chooseFromHeaderMenu(view, 0, QStringLiteral("Date"));
    f.chooseFromHeaderMenu(view, 1, QStringLiteral("Payee"));
    QVERIFY(!view->model()->isGreyed(1, 0));
    QVERIFY(!view->importButton()->isEnabled());
    f.chooseFromHeaderMenu(view, 2, QStringLiteral("Amount"));
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    QVERIFY(view->importButton()->isEnabled());
    // The deposit and withdrawal option drops Amount; the sign option is then disabled.
    view->separateDepositWithdrawalCheckbox()->click();
    QVERIFY(!view->importButton()->isEnabled());
    QVERIFY(!view->separateAmountSignCheckbox()->isEnabled());
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QString());
    view->separateDepositWithdrawalCheckbox()->click();
    // With the keyboard: Space on a cell of the column opens its menu.
    view->tableView()->setFocus();
    view->tableView()->setCurrentIndex(view->model()->index(1, 2));
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2); // the blank item and Amount, the one field left
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
        picked = true;
    });
    QTest::keyClick(view->tableView(), Qt::Key_Space);
    QVERIFY(picked);
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    // Without the header option the header row's date does not read: an alert names it.
    f.profile.alerts.clear();
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("This text \"Date\" does not look like a date."));
    QCOMPARE(sheet->currentView(), ImportController::View::CSVSettings);
    view->hasHeaderCheckbox()->click();
    QVERIFY(view->model()->isGreyed(0, 0));
    sheet->resize(760, 460);
    shelltest::screenshot(sheet, QStringLiteral("import-csv-mapping"));
    // The sheet keeps its top and right edges from page to page.
    const QPoint topRight = sheet->geometry().topRight();
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    f.awaitMerge();
    // Every date reads month first and day first alike: the order is confirmed before the import.
    QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    // After the large mapping page each page fits the sheet to itself, smaller as well as larger.
    QTRY_VERIFY2(
        sheet->height() <= sheet->sizeHint().height() && sheet->height() < 300,
        qPrintable(QStringLiteral("%1 against %2").arg(sheet->height()).arg(sheet->sizeHint().height())));
    QCOMPARE(sheet->geometry().topRight(), topRight);
    shelltest::screenshot(sheet, QStringLiteral("import-date-order"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                      Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QTRY_VERIFY(sheet->height() <= sheet->sizeHint().height() && sheet->height() < 300);
    QCOMPARE(sheet->geometry().topRight(), topRight);
    const qint64 imported = f.transactionsIn(f.bank());
    QVERIFY(imported > 0);
    QVERIFY(!f.bank()->csvImportSettings().isEmpty());
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);

    // The remembered mapping reads the next file of the account at once.
    f.openBankImport(QStringLiteral("Bank"), fixture("quoted.csv"));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.sheet()->duplicateLabel()->text(),
             QStringLiteral("%1 duplicates were not imported").arg(imported));
}

// Dates that read day first and month first are asked about before anything is imported, preselected in
// the region's order, or day first for a file this program exported; two of them are shown read in the
// order chosen, and the preselected answer is what the person takes.
void tst_ImportScreens::aDateOrderThatReadsBothWaysIsConfirmedFirst_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QByteArray>("amount"); // "-1": as this program's export writes it
    QTest::addColumn<int>("preselected");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QList<int>>("months");
    QTest::newRow("month-first region")
        << "en_US" << QByteArray("-1.00") << int(ImportController::kMDY)
        << "01/02/2023 reads as January 2, 2023, 01/03/2023 as January 3, 2023." << QList<int>{1, 1, 1};
    QTest::newRow("day-first region")
        << "de_DE" << QByteArray("-1.00") << int(ImportController::kDMY)
        << "01/02/2023 reads as 1. Februar 2023, 01/03/2023 as 1. März 2023." << QList<int>{2, 3, 4};
    QTest::newRow("our own export in a month-first region")
        << "en_US" << QByteArray("-1") << int(ImportController::kDMY)
        << "01/02/2023 reads as February 1, 2023, 01/03/2023 as March 1, 2023." << QList<int>{2, 3, 4};
}

void tst_ImportScreens::aDateOrderThatReadsBothWaysIsConfirmedFirst() {
    QFETCH(QString, region);
    QFETCH(QByteArray, amount);
    QFETCH(int, preselected);
    QFETCH(QString, reading);
    QFETCH(QList<int>, months);
    ImportWindow f;
    f.profile.seams.setLocale(region);
    QByteArray text("!Type:Bank\n");
    for (const char* date : {"01/02/2023", "01/03/2023", "01/04/2023"})
        text += QByteArray("D") + date + "\nT" + amount + "\nPA\n^\n";
    f.openBankImport(QStringLiteral("Bank"), f.writeFile(QStringLiteral("both ways.qif"), text));
    ImportSheet* sheet = f.sheet();
    QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QCOMPARE(sheet->dateText()->text(), QStringLiteral("01/02/2023"));
    QCOMPARE(sheet->dateOrderPopupPrompt()->currentData().toInt(), preselected);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("dateReading"))->text(), reading);
    QVERIFY(sheet->dateInstructions()->text().startsWith(
        QStringLiteral("Every date of this file reads in more than one order.")));
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    QVERIFY(f.bank()->qifDateOrder().isEmpty());
    shelltest::screenshot(sheet, QStringLiteral("import-date-order-%1").arg(QTest::currentDataTag()));
    // Another order, chosen with the keyboard, shows what it makes of the same dates.
    QTest::keyClick(sheet->dateOrderPopupPrompt(), Qt::Key_Down);
    QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("dateReading"))->text() != reading);
    QTest::keyClick(sheet->dateOrderPopupPrompt(), Qt::Key_Up);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("dateReading"))->text(), reading);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                      Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QList<int> found;
    for (const Transaction* transaction : f.bank()->transactions())
        found.append(transaction->date().month_DL());
    std::sort(found.begin(), found.end());
    QCOMPARE(found, months);
}

// An account exported as QIF from the Account menu and imported from the bank into an empty account, every
// question answered as offered: the dates come back in every region, the titles as the person wrote them
// (capitals, none at all), and the sheet says first that the categories and splits stay behind.
void tst_ImportScreens::anExportedAccountComesBackThroughTheBankImport_data() {
    QTest::addColumn<QString>("region");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("de_DE") << "de_DE";
}

void tst_ImportScreens::anExportedAccountComesBackThroughTheBankImport() {
    QFETCH(QString, region);
    ImportWindow f;
    f.profile.seams.setLocale(region);
    Account* source = Account::insertInContext(f.context());
    source->setName(QStringLiteral("Source"));
    source->setCurrencyCode(QStringLiteral("USD"));
    auto add = [&](int month, const char* amount, const QString& title, const WindowFixture::Parts& parts) {
        Transaction* t = f.transaction(source, 0, amount, title, parts);
        t->setDate(Date::dateWithYear_DL(2023, month, 1));
    };
    add(2, "-12.50", QStringLiteral("REWE"), {{QStringLiteral("Food"), "-12.50"}});
    add(3, "2500", QStringLiteral("Arbeitgeber GmbH"), {});
    add(4, "-30", QString(), {{QStringLiteral("Food"), "-10"}, {QStringLiteral("Home"), "-15"}, {"-", "-5"}});
    f.profile.app().save();
    f.selectInSidebar(QStringLiteral("Source"));
    f.chosenPath = f.profile.seams.filePath(QStringLiteral("Source.qif"));
    f.chooseMenu(QStringLiteral("export"));
    const QString exported = f.chosenPath;

    f.clickImport(QStringLiteral("Bank"), exported);
    ImportSheet* sheet = f.sheet();
    QTRY_COMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QVERIFY(!f.profile.alerts.isEmpty());
    QCOMPARE(
        f.profile.alerts.last().messageText,
        QStringLiteral("This file holds categories and splits that an import from the bank does not keep."));
    QVERIFY(f.profile.alerts.last().informativeText.startsWith(
        QStringLiteral("2 of its transactions carry categories or splits.")));
    QCOMPARE(sheet->dateOrderPopupPrompt()->currentData().toInt(), int(ImportController::kDMY));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                      Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QStringList found;
    for (const Transaction* transaction : f.bank()->orderedTransactions())
        found.append(QStringLiteral("%1 %2 %3")
                         .arg(transaction->date().toDayString(), transaction->amount().toString(),
                              transaction->title()));
    QCOMPARE(found, QStringList({QStringLiteral("2023-04-01 -30 "),
                                 QStringLiteral("2023-03-01 2500 Arbeitgeber GmbH"),
                                 QStringLiteral("2023-02-01 -12.5 REWE")}));
}

// A bank's CSV whose amounts are all positive beside a column of debit and credit words: mapping Amount
// places that column as the sign by itself, the negative side can be changed, and the import gives money
// out its minus sign; an unknown word is refused with its row's number and nothing is imported.
void tst_ImportScreens::aCSVSignColumnOfDebitAndCreditIsPlacedByItself() {
    ImportWindow f;
    const QString path = f.writeFile(QStringLiteral("typed.csv"), "Date,Description,Amount,Transaction Type\n"
                                                                  "01/13/2023,Salary,2000.00,credit\n"
                                                                  "01/14/2023,Rent,1200.00,debit\n"
                                                                  "01/15/2023,Groceries,300.50,DEBIT\n");
    f.openBankImport(QStringLiteral("Bank"), path);
    ImportSheet* sheet = f.sheet();
    QCOMPARE(sheet->currentView(), ImportController::View::CSVSettings);
    CSVSettingView* view = sheet->findChild<CSVSettingView*>();
    auto* negativeSide = view->findChild<QComboBox*>(QStringLiteral("negativeSidePopup"));
    QVERIFY(negativeSide);
    QVERIFY(!view->separateAmountSignCheckbox()->isChecked());
    QVERIFY(negativeSide->isHidden());
    f.chooseFromHeaderMenu(view, 0, QStringLiteral("Date"));
    f.chooseFromHeaderMenu(view, 1, QStringLiteral("Payee"));
    f.chooseFromHeaderMenu(view, 2, QStringLiteral("Amount"));
    QVERIFY(view->separateAmountSignCheckbox()->isChecked());
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Amount Sign"));
    QVERIFY(negativeSide->isVisible());
    QCOMPARE(negativeSide->currentText(), QStringLiteral("Debit (DR, D, -) is negative"));
    QVERIFY(view->instructionField()->text().contains(QStringLiteral("\"Transaction Type\"")));
    QTest::mouseClick(view->hasHeaderCheckbox(), Qt::LeftButton, {},
                      QPoint(4, view->hasHeaderCheckbox()->height() / 2));
    QVERIFY(view->importButton()->isEnabled());
    shelltest::screenshot(sheet, QStringLiteral("import-csv-sign-column"));
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    Decimal sum;
    for (const Transaction* transaction : f.bank()->transactions())
        sum += transaction->amount();
    QCOMPARE(sum.toString(), QStringLiteral("499.5"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());

    // The remembered mapping meets a word it does not know: the mapping view comes back; Import there
    // names the row.
    const qint64 before = f.transactionsIn(f.bank());
    f.openBankImport(QStringLiteral("Bank"),
                     f.writeFile(QStringLiteral("typo.csv"), "Date,Description,Amount,Transaction Type\n"
                                                             "02/13/2023,Salary,2000.00,credit\n"
                                                             "02/14/2023,Rent,1200.00,debet\n"));
    QCOMPARE(sheet->currentView(), ImportController::View::CSVSettings);
    f.chooseFromHeaderMenu(view, 0, QStringLiteral("Date"));
    f.chooseFromHeaderMenu(view, 1, QStringLiteral("Payee"));
    f.chooseFromHeaderMenu(view, 2, QStringLiteral("Amount"));
    // A column with a word that is none is not proposed: the person places it.
    QVERIFY(!view->separateAmountSignCheckbox()->isChecked());
    view->separateAmountSignCheckbox()->click();
    f.chooseFromHeaderMenu(view, 3, QStringLiteral("Amount Sign"));
    QTest::mouseClick(view->hasHeaderCheckbox(), Qt::LeftButton, {},
                      QPoint(4, view->hasHeaderCheckbox()->height() / 2));
    QTest::mouseClick(view->importButton(), Qt::LeftButton);
    QCOMPARE(f.profile.alerts.last().messageText,
             QStringLiteral("The text \"debet\" in row 3 does not say debit or credit."));
    QCOMPARE(sheet->currentView(), ImportController::View::CSVSettings);
    QCOMPARE(f.transactionsIn(f.bank()), before);
    // Credit chosen as the negative side reads the same file the other way round.
    QTest::keyClick(negativeSide, Qt::Key_Down);
    QCOMPARE(negativeSide->currentText(), QStringLiteral("Credit (CR, C, +) is negative"));
}

void tst_ImportScreens::namesAndExtensionsTheBankImportRefuses() {
    ImportWindow f;
    const QString path = f.writeFile(QStringLiteral("statement.txt"), "hello");
    f.openBankImport(QStringLiteral("Bank"), path);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("The file \"statement.txt\" cannot be imported."));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
}

void tst_ImportScreens::datesThatNeverReadBringAdviceOnTheFourthTry() {
    ImportWindow f;
    f.bank()->setQifDateOrder(QStringLiteral("MDY"));
    f.profile.app().save();
    // Day 32 and month 13: no order makes a day of it.
    f.openBankImport(QStringLiteral("Bank"),
                     f.writeFile(QStringLiteral("never.qif"), "!Type:Bank\nD32/13/2023\nT-1\nPA\n^\n"));
    ImportSheet* sheet = f.sheet();
    QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QCOMPARE(
        sheet->dateInstructions()->text(),
        QStringLiteral(
            "Dates could not be parsed with the date format specified. Please select a new date format."));
    QCOMPARE(sheet->dateText()->text(), QStringLiteral("32/13/2023"));
    for (int attempt = 2; attempt <= 4; ++attempt) {
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                          Qt::LeftButton);
        f.awaitMerge();
    }
    QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText, QStringLiteral("Looks like you are having problem."));
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    // Cancel leaves the file and the account as they were.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
}

void tst_ImportScreens::theImportSettingsAreKeptOnTheAccount() {
    ImportWindow f;
    f.selectInSidebar(QStringLiteral("Bank"));
    f.clickToolbar(MainToolbar::kTransactionImport);
    ImportSheet* sheet = f.sheet();
    QTRY_VERIFY(sheet && sheet->isVisible());
    QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
    QCOMPARE(sheet->currentView(), ImportController::View::Settings);
    QCOMPARE(sheet->dateOrderPopupSettings()->currentData().toInt(), ImportController::kAutomatic);
    sheet->dateOrderPopupSettings()->setCurrentIndex(
        sheet->dateOrderPopupSettings()->findData(ImportController::kDMY));
    sheet->specialBanksPopup()->setCurrentIndex(
        sheet->specialBanksPopup()->findData(ImportController::kIgnoreFitIDs));
    QTest::keyClick(sheet->specialBanksPopup(), Qt::Key_Return);
    QCOMPARE(sheet->currentView(), ImportController::View::Main);
    QCOMPARE(f.bank()->qifDateOrder(), QStringLiteral("DMY"));
    QCOMPARE(f.bank()->specialBank(), std::optional<qint64>(0));
    // Automatic forgets the order, so that the next file's dates are guessed again.
    QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
    QCOMPARE(sheet->specialBanksPopup()->currentData().toInt(), ImportController::kIgnoreFitIDs);
    sheet->dateOrderPopupSettings()->setCurrentIndex(0);
    sheet->specialBanksPopup()->setCurrentIndex(0);
    QTest::keyClick(sheet->specialBanksPopup(), Qt::Key_Return);
    QVERIFY(f.bank()->qifDateOrder().isEmpty());
    QCOMPARE(f.bank()->specialBank(), std::nullopt);
}

void tst_ImportScreens::anAccountsFileOfAnotherApplicationBecomesAccounts() {
    ImportWindow f;
    const qint64 accountsBefore = Account::countInContext(f.context());
    f.chooseMenu(QStringLiteral("importFromApp"));
    ImportFromAppSheet* sheet = f.appSheet();
    QTRY_VERIFY(sheet && sheet->isVisible());
    f.chosenPath = fixture("app_accounts.qif");
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
    shelltest::screenshot(sheet, QStringLiteral("import-from-app-main"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    // Its dates (01/02/2023, 01/03/2023) read in either order: the region's order is offered to be
    // confirmed.
    QTRY_COMPARE(sheet->currentView(), ImportFromAppController::View::DateFormat);
    QCOMPARE(sheet->dateFormatSheetMessage()->text(),
             QStringLiteral("Every date of this file reads in more than one order. Month, Day, Year is the "
                            "order of your region."));
    QCOMPARE(sheet->dateFormatPopup()->currentText(), QStringLiteral("Month, Day, Year"));
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("dateReading"))->text(),
             QStringLiteral("01/02/2023 reads as January 2, 2023, 01/03/2023 as January 3, 2023."));
    QCOMPARE(Account::countInContext(f.context()), accountsBefore);
    QVERIFY(sheet->height() <= sheet->sizeHint().height());
    shelltest::screenshot(sheet, QStringLiteral("import-from-app-date-format"));
    const qint64 transactionsBefore = f.storedTransactions();
    const qint64 categoriesBefore = CategoryDL::countInContext(f.context());
    QTest::keyClick(sheet->dateFormatPopup(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(Account::countInContext(f.context()), accountsBefore + 2);
    QCOMPARE(f.storedTransactions(), transactionsBefore + 3);
    // The person is told what the import made.
    QTRY_COMPARE(f.profile.alerts.size(), 1);
    QVERIFY(!f.undoOffered());
    QCOMPARE(f.profile.alerts.first().messageText, QStringLiteral("The import is complete."));
    QCOMPARE(f.profile.alerts.first().informativeText,
             QStringLiteral("Imported 2 accounts, 3 transactions and %1.")
                 .arg(CategoryDL::countInContext(f.context()) - categoriesBefore == 1
                          ? QStringLiteral("1 new category")
                          : QStringLiteral("%1 new categories")
                                .arg(CategoryDL::countInContext(f.context()) - categoriesBefore)));
    // The sidebar shows the new accounts from the merged save.
    QTRY_VERIFY(!f.window()
                     ->sourceList()
                     ->model()
                     ->match(f.window()->sourceList()->model()->index(0, 0), Qt::DisplayRole,
                             QStringLiteral("Checking"), -1, Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());
    QCOMPARE(f.storedTransactions(), Transaction::countInContext(f.context()));
}

void tst_ImportScreens::abortLeavesTheDatabaseAsItWasWhileTheWindowAnswers() {
    ImportWindow f;
    QByteArray large("!Type:Bank\n");
    for (int line = 0; line < 40000; ++line)
        large.append(QStringLiteral("D%1/%2/2023\nT-%3.25\nPPayee %4\nLCategory %5\n^\n")
                         .arg(line % 12 + 1)
                         .arg(line % 28 + 1)
                         .arg(line % 97)
                         .arg(line)
                         .arg(line % 7)
                         .toUtf8());
    const QString path = f.writeFile(QStringLiteral("large.qif"), large);
    const qint64 stored = f.storedTransactions();
    const qint64 categories = CategoryDL::countInContext(f.context());

    ImportFromAppSheet* sheet = f.openAppImport(path);
    QVERIFY(sheet);
    QCOMPARE(sheet->currentView(), ImportFromAppController::View::AccountSelection);
    QCOMPARE(sheet->accountPopupButton()->currentText(), QStringLiteral("Bank"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmAccountButton")), Qt::LeftButton);
    QCOMPARE(sheet->currentView(), ImportFromAppController::View::Progress);
    // The import runs on its own thread: the progress moves while the window's loop turns.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->progressBar()->maximum() == 40000 && sheet->progressBar()->value() > 0,
                             20000);
    QVERIFY(sheet->progressLabel()->text().startsWith(QStringLiteral("Importing 40000 transactions")));
    shelltest::screenshot(sheet, QStringLiteral("import-from-app-progress"));
    // Stopped half-way, thousands of saved lines are taken back: the sheet says so at once, Abort has
    // nothing more to do, and the bar goes back.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->progressBar()->value() > 20000, 20000);
    QTest::mouseClick(sheet->abortButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->progressLabel()->text(), QStringLiteral("Cancelling..."), 2000);
    QVERIFY(!sheet->abortButton()->isEnabled());
    shelltest::screenshot(sheet, QStringLiteral("import-from-app-cancelling"));
    QTRY_COMPARE_WITH_TIMEOUT(sheet->currentView(), ImportFromAppController::View::Main, 20000);
    QVERIFY(f.profile.alerts.isEmpty());
    QCOMPARE(f.storedTransactions(), stored);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    QCOMPARE(CategoryDL::countInContext(f.context()), categories);
}

void tst_ImportScreens::aLargeBankFileMergesInTheBackgroundWithProgress() {
    ImportWindow f;
    const int lines = 20000;
    const QString path = f.writeFile(QStringLiteral("large.ofx"), largeStatement(lines));
    const QString balanceBefore = f.sidebarBalance(QStringLiteral("Bank"));
    const qint64 stored = f.storedTransactions();
    f.startBankImport(QStringLiteral("Bank"), path);
    f.awaitProgress(lines);
    QCOMPARE(f.sheet()->progressLabel()->text(), QStringLiteral("Importing 20000 transactions..."));
    QVERIFY(f.sheet()->findChild<QPushButton*>(QStringLiteral("cancelImportButton"))->hasFocus());
    shelltest::screenshot(f.sheet(), QStringLiteral("import-bank-progress"));
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.sheet()->newLabel()->text(), QStringLiteral("20000 were new transactions"));
    QCOMPARE(f.storedTransactions(), stored + lines);
    // The main context took the save in: the account, its list and the sidebar show the new lines.
    QCOMPARE(f.transactionsIn(f.bank()), qint64(lines));
    QCOMPARE(f.profile.app().selectedSourceListItem().objectID, f.bankID);
    // Its newest days at once, and every line once the person goes to the end of the list.
    QTRY_VERIFY(f.list().model()->rowCount() > 0);
    f.table()->setFocus();
    QTest::keyClick(f.table(), Qt::Key_End);
    QTRY_COMPARE(f.list().model()->rowCount(), lines);
    QCOMPARE(f.bank()->balance(), test::dec("100.00"));
    QVERIFY(!f.bank()->startBalance().isZero());
    QTRY_VERIFY(f.sidebarBalance(QStringLiteral("Bank")) != balanceBefore);
}

void tst_ImportScreens::cancellingABankMergeLeavesTheDatabaseAsItWas() {
    ImportWindow f;
    const int lines = 40000;
    const QString path = f.writeFile(QStringLiteral("large.ofx"), largeStatement(lines));
    const qint64 stored = f.storedTransactions();
    f.startBankImport(QStringLiteral("Bank"), path);
    f.awaitProgress(lines);
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("cancelImportButton")),
                      Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
    QVERIFY(f.sheet()->isVisible());
    QVERIFY(f.profile.alerts.isEmpty());
    QCOMPARE(f.storedTransactions(), stored);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    QCOMPARE(f.bank()->startBalance(), Decimal());
    // Escape during a merge stops it too, and the file imports afterwards.
    QTest::mouseClick(f.sheet()->importButton(), Qt::LeftButton);
    f.awaitProgress(lines);
    QTest::keyClick(f.sheet(), Qt::Key_Escape);
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
    QCOMPARE(f.storedTransactions(), stored);
    QTest::mouseClick(f.sheet()->importButton(), Qt::LeftButton);
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.storedTransactions(), stored + lines);
}

// The file is read on a thread of its own before any question: the sheet says so at once and the window's
// loop turns meanwhile; Cancel or Escape during the read ends on the main view and drops what it finds.
void tst_ImportScreens::theBankFileIsReadWhileTheWindowAnswers() {
    ImportWindow f;
    const int lines = 40000;
    const QString path = f.writeFile(QStringLiteral("large.ofx"), largeStatement(lines));
    const qint64 stored = f.storedTransactions();
    const auto startReading = [&] {
        QCOMPARE(f.sheet()->currentView(), ImportController::View::Progress);
        QCOMPARE(f.sheet()->progressLabel()->text(), QStringLiteral("Starting up..."));
        QCOMPARE(f.sheet()->progressBar()->maximum(), 0); // busy: nothing is known yet
    };
    const auto dropped = [&] {
        QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
        // Long enough for the dropped read to end: nothing of it may follow.
        QTest::qWait(500);
        QCOMPARE(f.sheet()->currentView(), ImportController::View::Main);
        QVERIFY(f.sheet()->isVisible());
        QVERIFY(f.profile.alerts.isEmpty());
        QCOMPARE(f.storedTransactions(), stored);
    };
    f.startBankImport(QStringLiteral("Bank"), path);
    startReading();
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("cancelImportButton")),
                      Qt::LeftButton);
    dropped();
    QTest::mouseClick(f.sheet()->importButton(), Qt::LeftButton);
    startReading();
    QTest::keyClick(f.sheet(), Qt::Key_Escape);
    dropped();
    if (QTest::currentTestFailed())
        return;

    QTest::mouseClick(f.sheet()->importButton(), Qt::LeftButton);
    startReading();
    if (QTest::currentTestFailed())
        return;
    shelltest::screenshot(f.sheet(), QStringLiteral("import-bank-reading"));
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(1);
    // The merge names its lines once the read is over.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet()->progressLabel()->text() != QStringLiteral("Starting up..."), 30000);
    QVERIFY(turns > 0);
    shelltest::screenshot(f.sheet(), QStringLiteral("import-bank-merging"));
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    QCOMPARE(f.storedTransactions(), stored + lines);
}

void tst_ImportScreens::aSaveInTheWindowDuringABankMergeIsKept() {
    ImportWindow f;
    const int lines = 20000;
    const QString path = f.writeFile(QStringLiteral("large.ofx"), largeStatement(lines));
    f.startBankImport(QStringLiteral("Bank"), path);
    f.awaitProgress(lines);
    // The window saves while the merge runs: it waits on no lock, and its save survives the merge's.
    f.bank()->setName(QStringLiteral("Everyday"));
    Transaction* cash = Transaction::insertInContext(f.context());
    cash->setTitle(QStringLiteral("Cash at the market"));
    cash->setDate(Date::dateWithYear_DL(2023, 6, 1));
    cash->setAmount(test::dec("-7.00"));
    cash->setAccount(f.bank());
    f.profile.app().save();
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Progress);
    f.awaitMerge();
    QCOMPARE(f.sheet()->currentView(), ImportController::View::Summary);
    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    auto* stored = static_cast<Account*>(fresh->existingObject(f.bankID));
    QVERIFY(stored);
    QCOMPARE(stored->name(), QStringLiteral("Everyday"));
    QCOMPARE(stored->transactions().size(), lines + 1);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(lines + 1));
    QCOMPARE(f.bank()->name(), QStringLiteral("Everyday"));
}

void tst_ImportScreens::aFailedImportRetriedAfterTheDateFormatAddsEachLineOnce() {
    ImportWindow f;
    // Read month first, the third date is no day; read day first (as its 31 says), every date is one.
    const QString path = f.writeFile(
        QStringLiteral("late-bad-date.qif"),
        "!Type:Bank\nD01/02/2023\nT-1\nPA\n^\nD01/03/2023\nT-2\nPB\n^\nD31/12/2023\nT-3\nPC\n^\n");
    const qint64 stored = f.storedTransactions();
    ImportFromAppSheet* sheet = f.openAppImport(path, true); // the guess is shown for confirmation
    QVERIFY(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmAccountButton")), Qt::LeftButton);
    QTRY_COMPARE(sheet->currentView(), ImportFromAppController::View::DateFormat);
    QCOMPARE(sheet->dateFormatSheetMessage()->text(),
             QStringLiteral("Day, Month, Year is the automatically determined date format."));
    // Month first fails on the third line, after two lines were made: they go with the failed run.
    sheet->dateFormatPopup()->setCurrentIndex(
        sheet->dateFormatPopup()->findText(QStringLiteral("Month, Day, Year")));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmDateFormatButton")),
                      Qt::LeftButton);
    QTRY_COMPARE(sheet->modalTitleView()->title(), QStringLiteral("Please choose another date format."));
    QCOMPARE(sheet->currentView(), ImportFromAppController::View::DateFormat);
    QCOMPARE(sheet->sampleDate()->text(), QStringLiteral("31/12/2023"));
    QCOMPARE(sheet->dateFormatPopup()->findText(QStringLiteral("Month, Day, Year")), -1);
    QCOMPARE(f.storedTransactions(), stored);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
    sheet->dateFormatPopup()->setCurrentIndex(
        sheet->dateFormatPopup()->findText(QStringLiteral("Day, Month, Year")));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmDateFormatButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.transactionsIn(f.bank()), qint64(3));
    QCOMPARE(f.storedTransactions(), stored + 3);
    QCOMPARE(f.profile.app().selectedSourceListItem().objectID, f.bankID);
}

void tst_ImportScreens::anImportThatCreatesNothingEnds() {
    ImportWindow f;
    ImportFromAppSheet* sheet = f.openAppImport(f.writeFile(QStringLiteral("nothing.qif"), "!Type:Bank\n"));
    QVERIFY(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmAccountButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText, QStringLiteral("No transaction was imported."));
}

void tst_ImportScreens::reconcileShowsWhatDoesNotMatch() {
    ImportWindow f;
    f.selectInSidebar(QStringLiteral("Bank"));
    ReconcileSheet* sheet = f.openReconcile();
    QVERIFY(sheet);
    f.reconcileWith(sheet, fixture("sgml_checking.ofx"));
    // The lines without a cleared transaction are listed in the sheet, not in the log.
    const QString findings = sheet->findChild<QPlainTextEdit*>(QStringLiteral("findingsView"))->toPlainText();
    // The empty account took its start balance from the statement, and the sheet says so.
    QVERIFY2(
        findings.startsWith(QStringLiteral("The account had no transactions: its start balance was set to "
                                           "$0.00, so that with the statement's lines its balance is the "
                                           "statement's ledger balance of $1,237.50.")),
        qPrintable(findings));
    QVERIFY2(findings.contains(QStringLiteral("1/5/2023   -$12.50   CORNER STORE & DELI")),
             qPrintable(findings));
    QVERIFY(findings.contains(QStringLiteral("PAYROLL")));
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));

    // Of two statements the person chooses one; the empty account takes its start balance from it.
    f.reconcileWith(sheet, fixture("two_statements.ofx"));
    auto* statements = sheet->findChild<QComboBox*>(QStringLiteral("statementPopup"));
    QVERIFY(statements && statements->isVisibleTo(sheet));
    QCOMPARE(statements->count(), 2);
    QCOMPARE(statements->itemText(0), QStringLiteral("Checking xxxxHK-1"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("useStatementButton")), Qt::LeftButton);
    QVERIFY(!statements->isVisibleTo(sheet));
    QCOMPARE(f.bank()->startBalance(), test::dec("11"));

    f.profile.alerts.clear();
    f.reconcileWith(sheet, fixture("investment_only.ofx"));
    QCOMPARE(f.profile.alerts.size(), 1);
    QVERIFY(f.profile.alerts.first().informativeText.contains(QStringLiteral("investment statement")));
}

// Lines just imported are new until reviewed, and only cleared transactions count.
void tst_ImportScreens::reconcileAfterAnImportSaysWhyItsLinesDoNotMatchYet() {
    ImportWindow f;
    f.openBankImport(QStringLiteral("Bank"), fixture("sgml_checking.ofx"));
    QTest::mouseClick(f.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.sheet()->isVisible());
    const Decimal start = f.bank()->startBalance();
    ReconcileSheet* sheet = f.openReconcile();
    QVERIFY(sheet);
    f.reconcileWith(sheet, fixture("sgml_checking.ofx"));
    QString findings = sheet->findChild<QPlainTextEdit*>(QStringLiteral("findingsView"))->toPlainText();
    QVERIFY2(findings.contains(QStringLiteral("Each of them has a transaction of the same amount that is not "
                                              "cleared yet (new from the bank, or pending)")),
             qPrintable(findings));
    QVERIFY(!findings.contains(QStringLiteral("start balance")));
    QCOMPARE(f.bank()->startBalance(), start);
    shelltest::screenshot(sheet, QStringLiteral("reconcile-findings"));

    for (Transaction* transaction : f.bank()->transactions())
        transaction->setIsFlagged(false);
    f.profile.app().save();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("reconcileButton")), Qt::LeftButton);
    findings = sheet->findChild<QPlainTextEdit*>(QStringLiteral("findingsView"))->toPlainText();
    QVERIFY2(findings.startsWith(QStringLiteral("Every line of the statement has a cleared transaction")),
             qPrintable(findings));
}

void tst_ImportScreens::exportsWriteTheAccountThroughTheSavePanel() {
    ImportWindow f;
    Transaction* formula = f.transaction(f.bank(), 1, "-12.50", QStringLiteral("=HYPERLINK(\"x\")"));
    Q_UNUSED(formula)
    f.profile.app().save();
    f.selectInSidebar(QStringLiteral("Bank"));
    const QString csv = f.profile.seams.filePath(QStringLiteral("bank.csv"));
    f.chosenPath = csv;
    f.chooseMenu(QStringLiteral("exportCSV"));
    QCOMPARE(f.requests.last().nameFieldLabel, QStringLiteral("Export As:"));
    QCOMPARE(f.requests.last().proposedName, QStringLiteral("Bank"));
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(written.readAll()),
        QStringLiteral("Date,Title,Category,Note,Amount\n03/14/2024,\"'=HYPERLINK(\"\"x\"\")\",,,-12.5\n"));

    const QString qif = f.profile.seams.filePath(QStringLiteral("bank.qif"));
    f.chosenPath = qif;
    f.chooseMenu(QStringLiteral("export"));
    QFile qifFile(qif);
    QVERIFY(qifFile.open(QIODevice::ReadOnly));
    QVERIFY(qifFile.readAll().startsWith("!Type:Bank\nD14/03/2024\nT-12.5\n"));
}

// The "since" day of a fresh account: the latest day of a transaction the bank sent, else the day after
// the start balance (the day before the first transaction when none is set); typed transactions are not
// the bank's. Nothing is chosen yet: no file, no Import, automatic date order, the bank's own rules.
void tst_ImportScreens::theBankSheetFirstShowsTheAccountsDefaults_data() {
    QTest::addColumn<QDate>("bankDay");
    QTest::addColumn<QList<QDate>>("typedDays");
    QTest::addColumn<QDate>("startBalanceDay");
    QTest::addColumn<QDate>("since");
    const QDate none;
    // The import takes every line not yet in the account whatever its day: only a line from the bank is
    // worth naming, never a start balance or a typed transaction it does not filter by.
    QTest::newRow("nothing stored") << none << QList<QDate>() << none << none;
    QTest::newRow("a start balance") << none << QList<QDate>() << QDate(2024, 1, 31) << none;
    QTest::newRow("typed transactions") << none << QList<QDate>{QDate(2024, 3, 10)} << none << none;
    QTest::newRow("the bank's between typed ones")
        << QDate(2024, 3, 4) << QList<QDate>{QDate(2024, 3, 1), QDate(2024, 3, 10)} << QDate(2024, 1, 31)
        << QDate(2024, 3, 4);
}

void tst_ImportScreens::theBankSheetFirstShowsTheAccountsDefaults() {
    QFETCH(QDate, bankDay);
    QFETCH(QList<QDate>, typedDays);
    QFETCH(QDate, startBalanceDay);
    QFETCH(QDate, since);
    ImportWindow f;
    auto day = [](const QDate& date) { return Date::dateWithYear_DL(date.year(), date.month(), date.day()); };
    const QList<QDate> days = bankDay.isValid() ? typedDays + QList<QDate>{bankDay} : typedDays;
    for (const QDate& date : days) {
        Transaction* transaction = Transaction::insertInContext(f.context());
        transaction->setAccount(f.bank());
        transaction->setDate(day(date));
        transaction->setAmount(test::dec("-4"));
        if (date == bankDay) {
            transaction->setOfxAmount(test::dec("-4"));
            transaction->setOfxTitle(QStringLiteral("Bank line"));
            transaction->setOfxDate(day(date));
        }
    }
    if (startBalanceDay.isValid())
        f.bank()->setStartBalanceDate(day(startBalanceDay));
    f.profile.app().save();
    QCOMPARE(f.bank()->transactions().size(), days.size());

    f.selectInSidebar(QStringLiteral("Bank"));
    f.clickToolbar(MainToolbar::kTransactionImport);
    ImportSheet* sheet = f.sheet();
    QTRY_VERIFY(sheet && sheet->isVisible());
    const QString stated = sheet->startDateField()->text();
    if (since.isValid())
        QVERIFY2(stated.startsWith(QStringLiteral("The latest transaction from the bank is of %1.")
                                       .arg(DateText::shortDate(day(since)))),
                 qPrintable(stated));
    else
        QCOMPARE(stated, QStringLiteral("Every transaction of the file will be imported."));
    QVERIFY(sheet->fileField()->text().isEmpty());
    QVERIFY(!sheet->importButton()->isEnabled());
    QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
    QCOMPARE(sheet->dateOrderPopupSettings()->currentData().toInt(), ImportController::kAutomatic);
    QCOMPARE(sheet->specialBanksPopup()->currentData().toInt(), ImportController::kNoSpecialBank);
}

// The question comes with the account's own order preselected, the region's while it has none; dates that
// do not read with the account's order bring the question back on that order, not on a guess.
void tst_ImportScreens::theDateOrderQuestionStartsFromTheAccountsOrder_data() {
    QTest::addColumn<QString>("storedOrder");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("preselected");
    // As many distinct first as middle numbers: no order can be told, and the region's is offered.
    const QByteArray undecided("!Type:Bank\nD01/01/2023\nT-1.00\nPA\n^\nD02/02/2023\nT-2.00\nPB\n^\n");
    // Month first and year first find no month 13; day first finds no month 31.
    const QByteArray notMonthOrYearFirst("!Type:Bank\nD13/05/2023\nT-1\nPA\n^\n");
    const QByteArray notDayFirst("!Type:Bank\nD05/31/2023\nT-1\nPA\n^\n");
    QTest::newRow("none stored, undecided dates") << QString() << undecided << int(ImportController::kMDY);
    QTest::newRow("month first stored, unreadable")
        << QStringLiteral("MDY") << notMonthOrYearFirst << int(ImportController::kMDY);
    QTest::newRow("day first stored, unreadable")
        << QStringLiteral("DMY") << notDayFirst << int(ImportController::kDMY);
    QTest::newRow("year first stored, unreadable")
        << QStringLiteral("YMD") << notMonthOrYearFirst << int(ImportController::kYMD);
}

void tst_ImportScreens::theDateOrderQuestionStartsFromTheAccountsOrder() {
    QFETCH(QString, storedOrder);
    QFETCH(QByteArray, file);
    QFETCH(int, preselected);
    ImportWindow f;
    f.bank()->setQifDateOrder(storedOrder);
    f.profile.app().save();
    f.openBankImport(QStringLiteral("Bank"), f.writeFile(QStringLiteral("dates.qif"), file));
    QCOMPARE(f.sheet()->currentView(), ImportController::View::DateOrder);
    QCOMPARE(f.sheet()->dateOrderPopupPrompt()->currentData().toInt(), preselected);
    QCOMPARE(f.transactionsIn(f.bank()), qint64(0));
}

// Day first, answered to the question or set in the settings: the next file, whose dates read both ways
// (and month first in the region), is read day first without asking again, and the settings still show
// day first.
void tst_ImportScreens::aDateOrderThePersonChoseOutlivesTheNextGuess_data() {
    QTest::addColumn<bool>("answeredInTheQuestion");
    QTest::newRow("answered in the question") << true;
    QTest::newRow("set in the settings") << false;
}

void tst_ImportScreens::aDateOrderThePersonChoseOutlivesTheNextGuess() {
    QFETCH(bool, answeredInTheQuestion);
    ImportWindow f;
    auto monthsIn = [&f](const QString& prefix) {
        QList<int> months;
        for (const Transaction* transaction : f.bank()->orderedTransactions())
            if (transaction->title().startsWith(prefix))
                months.append(transaction->date().month_DL());
        std::sort(months.begin(), months.end());
        return months;
    };
    auto choose = [](QComboBox* popup, int tag) { popup->setCurrentIndex(popup->findData(tag)); };
    ImportSheet* sheet = nullptr;
    if (answeredInTheQuestion) {
        f.openBankImport(QStringLiteral("Bank"), f.writeFile(QStringLiteral("first.qif"),
                                                             "!Type:Bank\nD01/02/2023\nT-1.00\nPFirst A\n^\n"
                                                             "D01/03/2023\nT-2.00\nPFirst B\n^\n"
                                                             "D01/04/2023\nT-3.00\nPFirst C\n^\n"));
        sheet = f.sheet();
        QCOMPARE(sheet->currentView(), ImportController::View::DateOrder);
        QCOMPARE(sheet->dateOrderPopupPrompt()->currentData().toInt(), ImportController::kMDY);
        choose(sheet->dateOrderPopupPrompt(), ImportController::kDMY);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("continueFromDateOrderButton")),
                          Qt::LeftButton);
        f.awaitMerge();
        QCOMPARE(sheet->currentView(), ImportController::View::Summary);
        QCOMPARE(monthsIn(QStringLiteral("First")), QList<int>({2, 3, 4}));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    } else {
        f.selectInSidebar(QStringLiteral("Bank"));
        f.clickToolbar(MainToolbar::kTransactionImport);
        sheet = f.sheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
        choose(sheet->dateOrderPopupSettings(), ImportController::kDMY);
        QTest::keyClick(sheet->dateOrderPopupSettings(), Qt::Key_Return);
        QCOMPARE(sheet->currentView(), ImportController::View::Main);
        QTest::keyClick(sheet, Qt::Key_Escape);
    }
    QTRY_VERIFY(!sheet->isVisible());

    f.openBankImport(QStringLiteral("Bank"), f.writeFile(QStringLiteral("second.qif"),
                                                         "!Type:Bank\nD01/05/2023\nT-4.00\nPSecond A\n^\n"
                                                         "D01/06/2023\nT-5.00\nPSecond B\n^\n"
                                                         "D01/07/2023\nT-6.00\nPSecond C\n^\n"));
    QCOMPARE(sheet->currentView(), ImportController::View::Summary);
    QCOMPARE(monthsIn(QStringLiteral("Second")), QList<int>({5, 6, 7}));
    QCOMPARE(f.bank()->qifDateOrder(), QStringLiteral("DMY"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    f.selectInSidebar(QStringLiteral("Bank"));
    f.clickToolbar(MainToolbar::kTransactionImport);
    QTRY_VERIFY(sheet->isVisible());
    QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
    QCOMPARE(sheet->dateOrderPopupSettings()->currentData().toInt(), ImportController::kDMY);
}

// A file of transactions alone goes into the account the sidebar shows, or the first account when none is
// shown.
void tst_ImportScreens::theAppImportStartsOnTheAccountShown_data() {
    QTest::addColumn<QString>("sidebarRow");
    QTest::addColumn<QString>("preselected"); // empty: the first account
    QTest::newRow("an account") << QStringLiteral("Savings") << QStringLiteral("Savings");
    QTest::newRow("another account") << QStringLiteral("Bank") << QStringLiteral("Bank");
    QTest::newRow("All Accounts") << QStringLiteral("All Accounts") << QString();
}

void tst_ImportScreens::theAppImportStartsOnTheAccountShown() {
    QFETCH(QString, sidebarRow);
    QFETCH(QString, preselected);
    ImportWindow f;
    if (preselected.isEmpty())
        preselected = Account::sortedAccountsInContext(f.context()).first()->name();
    f.selectInSidebar(sidebarRow);
    f.chooseMenu(QStringLiteral("importFromApp"));
    ImportFromAppSheet* sheet = f.appSheet();
    QTRY_VERIFY(sheet && sheet->isVisible());
    f.chosenPath = f.writeFile(QStringLiteral("lines.qif"), "!Type:Bank\nD01/20/2023\nT-1\nPA\n^\n");
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTRY_COMPARE(sheet->currentView(), ImportFromAppController::View::AccountSelection);
    QVERIFY(sheet->accountPopupButton()->count() >= 3);
    QCOMPARE(sheet->accountPopupButton()->currentText(), preselected);
}

// The date-format question of an import from another application preselects the region's order (month
// first here) for dates that read both ways, whatever they count up to, and month first when no order
// reads them all.
void tst_ImportScreens::theAppImportsDateQuestionStartsOnTheGuessOrMonthFirst_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("askForDateFormat");
    QTest::addColumn<int>("preselected");
    const QByteArray undecided("!Type:Bank\nD01/01/2023\nT-1.00\nPA\n^\nD02/02/2023\nT-2.00\nPB\n^\n");
    const QByteArray dayFirst("!Type:Bank\nD02/01/2023\nT-1.00\nPA\n^\nD03/01/2023\nT-2.00\nPB\n^\n"
                              "D04/01/2023\nT-3.00\nPC\n^\n");
    const QByteArray monthFirst("!Type:Bank\nD01/02/2023\nT-1.00\nPA\n^\nD01/03/2023\nT-2.00\nPB\n^\n"
                                "D01/04/2023\nT-3.00\nPC\n^\n");
    // The first date tells day first, the second month first: no order reads both.
    const QByteArray noOrderReadsAll("!Type:Bank\nD13/01/2023\nT-1\nPA\n^\nD01/13/2023\nT-2\nPB\n^\n");
    QTest::newRow("undecided, not asked") << undecided << false << int(ImportFromAppController::MDY);
    QTest::newRow("undecided, asked") << undecided << true << int(ImportFromAppController::MDY);
    QTest::newRow("day first counted, asked") << dayFirst << true << int(ImportFromAppController::MDY);
    QTest::newRow("month first counted, asked") << monthFirst << true << int(ImportFromAppController::MDY);
    QTest::newRow("no order reads every date")
        << noOrderReadsAll << false << int(ImportFromAppController::MDY);
}

void tst_ImportScreens::theAppImportsDateQuestionStartsOnTheGuessOrMonthFirst() {
    QFETCH(QByteArray, file);
    QFETCH(bool, askForDateFormat);
    QFETCH(int, preselected);
    ImportWindow f;
    const qint64 stored = f.storedTransactions();
    ImportFromAppSheet* sheet =
        f.openAppImport(f.writeFile(QStringLiteral("dates.qif"), file), askForDateFormat);
    QVERIFY(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirmAccountButton")), Qt::LeftButton);
    QTRY_COMPARE(sheet->currentView(), ImportFromAppController::View::DateFormat);
    QCOMPARE(sheet->dateFormatPopup()->currentData().toInt(), preselected);
    QCOMPARE(f.storedTransactions(), stored);
}

QTEST_MAIN(tst_ImportScreens)
#include "tst_ImportScreens.moc"
