// The pages of the bank import sheet as a person meets them on a desktop: the toolbar's Import on an
// account (one with lines from the bank, one of a long name), Settings..., a file whose dates read in more
// than one order, and one whose dates do not read at all. Every text of every page is shown whole: a
// wrapped text is as high as its lines, a single line as wide as its text, and both lie inside the sheet.

#include "../../transactions/WindowFixture.h"

#include "import/ui/ImportCommands.h"
#include "import/ui/ImportSheet.h"
#include "shell/MenuCommands.h"
#include "support/Appearance.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace transactionstest;

namespace {

struct ImportCommandsInstalled {
    ImportCommandsInstalled() { ImportCommands::install(); }
};

class ImportSheetWindow : private ImportCommandsInstalled, public WindowFixture {
public:
    ImportSheetWindow() : WindowFixture(AccountsOnly) {
        profile.seams.setFileDialogAnswerer([this](const FileDialogRequest&) { return chosenPath; });
    }
    ~ImportSheetWindow() {
        for (const char* command :
             {"importFromBank", "importFromApp", "reconcileAccount", "export", "exportCSV"})
            MenuCommands::unregisterPerformer(QString::fromLatin1(command));
    }
    ImportSheet* sheet() const { return window()->findChild<ImportSheet*>(); }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = profile.seams.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    void openSheet(const QString& account) {
        selectInSidebar(account);
        // After an import the toolbar's set is made anew for the account it selected.
        QTRY_VERIFY(toolbarButton(MainToolbar::kTransactionImport) &&
                    toolbarButton(MainToolbar::kTransactionImport)->isVisible());
        clickToolbar(MainToolbar::kTransactionImport);
        QTRY_VERIFY(sheet() && sheet()->isVisible());
    }
    void importFile(const QString& path) {
        chosenPath = path;
        QTest::mouseClick(sheet()->findChild<QPushButton*>(QStringLiteral("chooseButton")), Qt::LeftButton);
        QVERIFY(sheet()->importButton()->isEnabled());
        QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet()->currentView() != ImportController::View::Progress, 30000);
    }
    QString chosenPath;
};

// What of the page's texts a person cannot read whole, one line per text: empty when everything shows.
QStringList clippedTexts(QWidget* sheet, QWidget* page) {
    QStringList clipped;
    const QRect inside = sheet->rect();
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(sheet))
            continue;
        const QRect placed(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
        QString text;
        bool fits = true;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            if (text.isEmpty())
                continue;
            fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                     : label->width() >= label->sizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
            fits = button->width() >= button->sizeHint().width();
        } else if (auto* popup = qobject_cast<QComboBox*>(widget)) {
            text = popup->currentText();
            fits = popup->width() >= popup->sizeHint().width();
        } else {
            continue;
        }
        if (!fits || !inside.contains(placed))
            clipped.append(QStringLiteral("\"%1\": %2x%3 at %4,%5 in %6x%7")
                               .arg(text)
                               .arg(widget->width())
                               .arg(widget->height())
                               .arg(placed.x())
                               .arg(placed.y())
                               .arg(sheet->width())
                               .arg(sheet->height()));
    }
    return clipped;
}

QWidget* currentPage(ImportSheet* sheet) {
    auto* pages = sheet->findChild<QStackedWidget*>();
    return pages ? pages->currentWidget() : nullptr;
}

} // namespace

class tst_ImportSheetPages_xcb : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { appearance::apply(TrendsDefines::Appearance::Light); }

    void everyPageShowsItsTextsWhole_data() {
        QTest::addColumn<QString>("shotName");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<QString>("accountName"); // the account's name, when it is given another
        QTest::addColumn<QString>(
            "importedFirst");                 // the file of the sheet's first use; none: it is cancelled
        QTest::addColumn<bool>("settings");   // Settings... clicked
        QTest::addColumn<QByteArray>("file"); // the file imported now; none: nothing
        QTest::addColumn<int>("view");
        const QString sgml = QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/import/fixtures/sgml_checking.ofx");
        const QByteArray twoOrders("!Type:Bank\nD01/02/2023\nT-1\nPA\n^\nD01/03/2023\nT-2\nPB\n^\n");
        const QByteArray unreadable("!Type:Bank\nD32/13/2023\nT-1\nPA\n^\nD33/14/2023\nT-2\nPB\n^\n");
        const QString longName = QStringLiteral("Girokonto der Sparkasse Musterstadt, gemeinsam mit Anna");
        const int main = int(ImportController::View::Main);
        const int dates = int(ImportController::View::DateOrder);
        for (const auto appearance : {TrendsDefines::Appearance::Light, TrendsDefines::Appearance::Dark}) {
            const auto row = [appearance](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", name, qPrintable(appearance::name(appearance)))
                       << QString::fromLatin1(name).replace(u' ', u'-').remove(u',') << int(appearance);
            };
            row("main") << QString() << QString() << false << QByteArray() << main;
            row("main after an import") << QString() << sgml << false << QByteArray() << main;
            row("main of a long name") << longName << QString() << false << QByteArray() << main;
            row("settings") << QString() << QString() << true << QByteArray()
                            << int(ImportController::View::Settings);
            row("dates in more than one order") << QString() << QString() << false << twoOrders << dates;
            row("dates unreadable") << QString() << QString() << false << unreadable << dates;
        }
    }
    // The sheet is used once (a file imported, or cancelled) and opened again, as a person comes back
    // to it: then each page shows its texts whole.
    void everyPageShowsItsTextsWhole() {
        QFETCH(QString, shotName);
        QFETCH(int, appearance);
        QFETCH(QString, accountName);
        QFETCH(QString, importedFirst);
        QFETCH(bool, settings);
        QFETCH(QByteArray, file);
        QFETCH(int, view);
        const auto shownIn = TrendsDefines::Appearance(appearance);
        appearance::apply(shownIn);
        ImportSheetWindow f;
        if (!accountName.isEmpty()) {
            f.checking->setName(accountName);
            f.save();
        }
        f.openSheet(f.checking->name());
        ImportSheet* sheet = f.sheet();
        if (importedFirst.isEmpty()) {
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        } else {
            f.importFile(importedFirst);
            QCOMPARE(sheet->currentView(), ImportController::View::Summary);
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
        }
        QTRY_VERIFY(!sheet->isVisible());
        f.openSheet(f.checking->name());
        if (settings)
            QTest::mouseClick(sheet->settingsButton(), Qt::LeftButton);
        if (!file.isEmpty())
            f.importFile(f.writeFile(QStringLiteral("statement.qif"), file));
        QCOMPARE(int(sheet->currentView()), view);
        QTest::qWait(50); // the window system's answer to the sheet's new size
        QCoreApplication::processEvents();
        appearance::writeScreenshot(sheet, QStringLiteral("import-sheet-") + shotName, shownIn);
        const QStringList clipped = clippedTexts(sheet, currentPage(sheet));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(tst_ImportSheetPages_xcb)
#include "tst_ImportSheetPages_xcb.moc"
