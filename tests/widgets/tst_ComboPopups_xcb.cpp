// A combo box's pop-up list, opened with the mouse in a sheet of the real main window, in the light and
// the dark appearance: every item that is not the current one reads against the list's own background.
// The pop-up is a window of its own, so it is drawn as the window system shows it.

#include "../transactions/WindowFixture.h"

#include "support/Appearance.h"
#include "support/Contrast.h"
#include "transactions/sheets/AccountFields.h"
#include "transactions/sheets/EditAccountSheet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QtTest>

#include <algorithm>

using namespace transactionstest;

namespace {

// The contrast of an item's text: its strongest pixel against the background at the item's far end.
double textContrast(const QImage& image, const QRect& item) {
    const QRgb background = image.pixel(item.right() - 2, item.center().y());
    double strongest = 1.0;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x < item.right(); ++x)
            strongest = std::max(strongest, contrast::ratio(image.pixel(x, y), background));
    return strongest;
}

} // namespace

class tst_ComboPopups_xcb : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { appearance::apply(TrendsDefines::Appearance::Light); }

    void theItemsOfAnOpenPopUpRead_data() {
        QTest::addColumn<int>("appearance");
        for (const auto appearance : {TrendsDefines::Appearance::Light, TrendsDefines::Appearance::Dark})
            QTest::newRow(qPrintable(appearance::name(appearance))) << int(appearance);
    }
    void theItemsOfAnOpenPopUpRead() {
        QFETCH(int, appearance);
        const auto shownIn = TrendsDefines::Appearance(appearance);
        WindowFixture f(WindowFixture::AccountsOnly);
        appearance::apply(shownIn);
        f.selectInSidebar(QStringLiteral("Checking"));
        f.clickToolbar(MainToolbar::kTransactionSetting);
        EditAccountSheet* sheet = f.window()->findChild<EditAccountSheet*>();
        QTRY_VERIFY(sheet && sheet->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QComboBox* type = sheet->findChild<AccountFields*>()->typeField();
        QVERIFY(type->count() > 1);

        QTest::mouseClick(type, Qt::LeftButton);
        QAbstractItemView* list = type->view();
        QTRY_VERIFY(list->isVisible());
        QWidget* popup = list->window();
        QVERIFY(popup != sheet);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCoreApplication::processEvents();
        const QImage drawn = popup->grab().toImage();
        appearance::writeScreenshot(popup, QStringLiteral("combo-popup"), shownIn);
        for (int row = 0; row < type->count(); ++row) {
            if (row == type->currentIndex())
                continue; // drawn in the selection's colours
            const QRect inView = list->visualRect(list->model()->index(row, 0));
            // Inside the pop-up's frame: the item as the person sees it.
            const QRect item =
                QRect(list->viewport()->mapTo(popup, inView.topLeft()), inView.size())
                    .intersected(list->viewport()->geometry().translated(list->mapTo(popup, QPoint(0, 0))))
                    .adjusted(1, 0, -1, 0);
            QVERIFY2(drawn.rect().contains(item), qPrintable(type->itemText(row)));
            // 4.5:1 is what a text needs to be read.
            const double measured = textContrast(drawn, item);
            QVERIFY2(
                measured >= 4.5,
                qPrintable(QStringLiteral("\"%1\": contrast %2").arg(type->itemText(row)).arg(measured)));
        }
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        sheet->reject();
    }
};

QTEST_MAIN(tst_ComboPopups_xcb)
#include "tst_ComboPopups_xcb.moc"
