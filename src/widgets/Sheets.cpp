/*
 * Opens a dialog without blocking and hands its return code to a completion that is dropped after
 * its first run.
 */
#include "widgets/Sheets.h"

#include "platform/foundation/Assert.h"

#include <QDialog>

void Sheets::begin(QDialog* sheet, QWidget* window, std::function<void(int)> completion) {
    DL_ASSERT(sheet != nullptr, "a sheet needs its dialog");
    // A dialog that already has a parent keeps it; the Qt::Dialog flag keeps the reparented one a
    // window of its own.
    if (window && sheet->parentWidget() == nullptr)
        sheet->setParent(window->window(), Qt::Dialog);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sheet, &QDialog::finished, sheet,
                                   [connection, completion = std::move(completion)](int returnCode) {
                                       // Without this, a dialog begun a second time would also run
                                       // the completion of its first showing.
                                       QObject::disconnect(*connection);
                                       if (completion)
                                           completion(returnCode);
                                   });
    sheet->open();
}
