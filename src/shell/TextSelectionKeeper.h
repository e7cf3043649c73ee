#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCursor>

class QWidget;

// Keeps a text field's selection while the menu bar holds the keyboard. Opening a menu from the keyboard
// (Alt+E) moves the focus to the menu bar, and a line edit drops its selection when it loses the focus;
// Edit > Cut, Copy and Paste would then find nothing selected. The selection (and the cursor) is noted as
// the field loses the focus to the menu bar and put back as the focus returns from it, before the menu's
// command runs; a command the menu sends while the menu bar still holds the keyboard goes to that field
// (fieldUnderMenuBar). Installed once on the application; every QLineEdit, QTextEdit and QPlainTextEdit
// gains.
class TextSelectionKeeper : public QObject {
    Q_OBJECT
public:
    explicit TextSelectionKeeper(QObject* parent = nullptr);

    // While the menu bar holds the keyboard: the field that had it, with its selection put back; the
    // menu's text commands go there. Otherwise none.
    QWidget* fieldUnderMenuBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember(QWidget* field);
    void restore(QWidget* field);

    QPointer<QWidget> field_;
    int cursor_ = -1;
    int anchor_ = -1;
    QString text_;
    QTextCursor textCursor_;
};
