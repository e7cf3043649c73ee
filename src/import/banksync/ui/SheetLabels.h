#pragma once

#include <QString>

class QLabel;
class QWidget;

// The two kinds of text of the bank-sync sheets and pane, plain text always (bank and account names come
// from the bank): a bold title a little larger than the text, and a wrapping explanation.
class SheetLabels {
public:
    static QLabel* title(const QString& text, QWidget* parent);
    static QLabel* explanation(const QString& text, QWidget* parent);
    // Makes an existing label a title.
    static void makeTitle(QLabel* label);
};
