/*
 * Shows a modal message box and answers the index of the chosen button in the request's list. The
 * request is first completed, with a lone "OK" when it names no buttons and with a default index
 * inside the list. An installed test answerer then receives that completed request in place of the
 * box, so tests see the same buttons a user would.
 */
#include "platform/ui/Alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::function<int(const AlertRequest&)> testAnswerer;

// Qt takes a single "&" in a button's text as a shortcut mark; doubled, it shows as itself: "Save
// & Quit" is passed as "Save && Quit".
QString buttonText(const QString& title) {
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

void Alerts::setAnswererForTesting(std::function<int(const AlertRequest&)> answerer) {
    testAnswerer = std::move(answerer);
}

int Alerts::run(const AlertRequest& request, QWidget* parent) {
    const QStringList titles =
        request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    // Keeps buttons[defaultIndex] in range below: with two buttons, 5 becomes 1 and -1 becomes 0.
    const int defaultIndex = qBound(0, request.defaultButton, int(titles.size()) - 1);
    if (testAnswerer) {
        AlertRequest asked = request;
        asked.buttons = titles;
        asked.defaultButton = defaultIndex;
        return testAnswerer(asked);
    }

    QWidget* window = parent ? parent->window() : nullptr;
    QMessageBox box(window);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    box.setWindowTitle(QApplication::applicationDisplayName());
    if (request.critical)
        box.setIcon(QMessageBox::Critical);
    else if (!QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    else
        box.setIcon(QMessageBox::Information);
    if (window)
        box.setWindowModality(Qt::WindowModal);

    QList<QPushButton*> buttons;
    for (int index = 0; index < titles.size(); ++index) {
        // Cancel keeps the reject role even when it is also the default button.
        const bool isCancel = titles[index] == kCancel;
        const QMessageBox::ButtonRole role = isCancel                ? QMessageBox::RejectRole
                                             : index == defaultIndex ? QMessageBox::AcceptRole
                                                                     : QMessageBox::ActionRole;
        QPushButton* button = box.addButton(buttonText(titles[index]), role);
        buttons.append(button);
        if (isCancel)
            box.setEscapeButton(button);
    }
    if (titles.size() == 1)
        box.setEscapeButton(buttons.first());
    box.setDefaultButton(buttons[defaultIndex]);
    box.exec();
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    // Without a clicked button from the list, the answer is Cancel's index, or -1 when the request
    // has no Cancel.
    return chosen >= 0 ? chosen : int(titles.indexOf(kCancel));
}
