#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

// The window that keeps the application locked at launch until the password is entered. It comes before
// the store is opened and calls `finished` exactly once: true after the right password (the person is then
// an existing user), false when they cancel, quit or close the window (the application then quits).
//
// The lock never opens without the password: when the keyring that holds the password's hash cannot be
// reached, the window says so and offers only to quit or to try again. A wrong password shakes the window
// and leaves the text in the field; from the third wrong one on, each costs a growing wait (UnlockDelay)
// during which the window takes no password.
class PasswordWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PasswordWindowController(std::function<void(bool unlocked)> finished);
    ~PasswordWindowController() override;

    // Start-up's unlock window: shown at once, gone when it has finished.
    static void showAtLaunch(std::function<void(bool unlocked)> finished);

    void unlock();
    void cancel();
    void tryAgain();

    QLineEdit* passwordField() const { return passwordField_; }
    bool isShowingKeyringProblem() const;
    bool isWaiting() const;

    // Tests: the unit of the wait after wrong passwords (a second by default).
    static void setDelayUnitForTesting(std::chrono::milliseconds unit);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPasswordPage();
    QWidget* buildKeyringPage();
    void showKeyringProblem(const QString& problem);
    void showPasswordPage();
    void showPage(QWidget* page);
    void refuse();
    void endWait();
    void shake();
    void finish(bool unlocked);

    std::function<void(bool)> finished_;
    bool done_ = false;
    int failures_ = 0;
    QStackedWidget* pages_ = nullptr;
    QWidget* passwordPage_ = nullptr;
    QWidget* keyringPage_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* keyringDetailLabel_ = nullptr;
    QPushButton* unlockButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* tryAgainButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QTimer* waitTimer_ = nullptr;
};
