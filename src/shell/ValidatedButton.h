#pragma once

#include <QPointer>
#include <QPushButton>

class CommandRouter;

// A button that sends a menu command and is enabled exactly as that command's menu item would be. After
// every pass of the event loop, while the button is shown (it and every ancestor), it asks the command's
// receiver: its own target when it has one, otherwise the command chain of its window (the window of a
// sheet being the window the sheet belongs to). It is enabled only when that receiver takes part in
// command validation and answers that the command is enabled now; a target that does not take part, or a
// command nothing takes, disables it. A hidden button keeps its state. A click performs the command on
// the same receiver, and only while it is enabled.
class ValidatedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ValidatedButton(QWidget* parent = nullptr);

    void setCommand(const QString& command) { command_ = command; }
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }

    // Checks now, as each pass of the event loop does.
    void validate();

private:
    CommandRouter* router() const;
    void perform();

    QString command_;
    QPointer<QObject> target_;
};
