#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// Keeps a question that opens in the middle of typing from being answered by keys meant for the fields:
// while it lives, and for its first moments only, every key typed anywhere in the application is held
// instead of delivered. Those keys were typed before the person could have read the question, so they
// neither press its default button nor move between its buttons. After the answer, handBack() types the
// held keys again, in order, into whatever has the focus then, as the person typed them; a key that
// would end the edit around the fields (Return, Enter, Escape) is not typed again, so that the person
// ends it after seeing the answer. Main thread only.
class TypingAheadGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMilliseconds = 600;

    explicit TypingAheadGuard(int milliseconds = kDefaultMilliseconds);
    ~TypingAheadGuard() override;

    // The held keys go to the focused widget once the event loop runs again, one at a time, so that what
    // each key sets off (a field taking the focus selecting its text) happens before the next one.
    void handBack();

    struct HeldKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> typedIn_;
    QElapsedTimer since_;
    int milliseconds_;
    QList<HeldKey> held_;
};
