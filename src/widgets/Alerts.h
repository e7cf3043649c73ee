#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// One alert or confirmation: a message, an informative text and the buttons in order. The default button
// (the action) answers Return; a button titled "Cancel" answers Escape (the reset alerts make "Cancel" the
// default). No buttons means one "OK". All texts are shown as plain text.
struct AlertRequest {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    int defaultButton = 0;
    bool critical = false;
};

// The one seam through which every alert and confirmation is shown, so that tests answer them.
class Alerts {
public:
    static inline const QString kCancel = QStringLiteral("Cancel");

    // Shows the alert modally (window-modal over `parent`'s window when given) and answers the index of the
    // button chosen. An alert without a "Cancel" button and with more than one button cannot be dismissed
    // without a choice.
    static int run(const AlertRequest& request, QWidget* parent = nullptr);
    // Tests: the answerer sees each request and chooses instead of a person; nullptr shows real dialogs.
    static void setAnswererForTesting(std::function<int(const AlertRequest&)> answerer);
};
