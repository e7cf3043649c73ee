#pragma once

#include <QDialog>

class ModalTitleView;
class QPushButton;
class QVBoxLayout;

// What the transaction and account sheets share: the header (title and subtitle), the content, and a row
// of Cancel and the confirming button. Return presses the confirming button (unless the sheet turned that
// off), except for a Return that has just ended the typing of a category; Escape cancels. The sheet ends
// with return code 1 when confirmed, 0 when cancelled.
class SheetFrame : public QDialog {
    Q_OBJECT
public:
    SheetFrame(const QString& title, const QString& confirmTitle, QWidget* parent = nullptr);

    ModalTitleView* modalTitle() const { return modalTitle_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QVBoxLayout* contentLayout() const { return contentLayout_; }

    void setReturnConfirms(bool on);

signals:
    void confirmRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ModalTitleView* modalTitle_;
    QVBoxLayout* contentLayout_;
    QPushButton* cancelButton_;
    QPushButton* confirmButton_;
    bool returnConfirms_ = true;
};
