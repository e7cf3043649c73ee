#include "widgets/Alerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
// The width of an alert's explanation, in average characters: about a sentence a line.
constexpr int kSentenceCharacters = 64;

std::function<int(const AlertRequest&)> testAnswerer;

QString buttonText(const QString& title) {
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// QMessageBox takes the width of its message line, so a short message over a long explanation wraps the
// explanation into a narrow column of a word or two a line. The explanation gets the width of a sentence,
// or its own width when shorter, and stays within the width QMessageBox allows itself on this screen
// (the screen's width less 480, at most 1000), less room for the icon and the margins.
void fitExplanationToSentences(QMessageBox& box, const QString& explanation) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !screen || explanation.isEmpty())
        return;
    const QFontMetrics metrics(label->font());
    int natural = 0;
    for (const QString& line : explanation.split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(line));
    const int sentence = metrics.averageCharWidth() * kSentenceCharacters;
    const int boxLimit = qMin(screen->availableGeometry().width() - 480, 1000);
    label->setMinimumWidth(qMax(0, std::min({natural, sentence, boxLimit * 3 / 4})));
}
} // namespace

void Alerts::setAnswererForTesting(std::function<int(const AlertRequest&)> answerer) {
    testAnswerer = std::move(answerer);
}

int Alerts::run(const AlertRequest& request, QWidget* parent) {
    const QStringList titles =
        request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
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
    fitExplanationToSentences(box, request.informativeText);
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
    return chosen >= 0 ? chosen : int(titles.indexOf(kCancel));
}
