#include "transactions/TypingAheadGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {
bool endsTheEdit(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// Each key goes to the focused widget, or, while the window is not yet active again after the question,
// to the widget that has the focus within the window where the typing was.
void typeNext(std::shared_ptr<QList<TypingAheadGuard::HeldKey>> keys, QPointer<QWidget> window) {
    if (keys->isEmpty())
        return;
    const TypingAheadGuard::HeldKey next = keys->takeFirst();
    QWidget* target = QApplication::focusWidget();
    if (!target && window)
        target = window->focusWidget();
    if (target) {
        QPointer<QWidget> alive(target);
        QKeyEvent press(QEvent::KeyPress, next.key, next.modifiers, next.text);
        QCoreApplication::sendEvent(target, &press);
        if (alive) {
            QKeyEvent release(QEvent::KeyRelease, next.key, next.modifiers, next.text);
            QCoreApplication::sendEvent(alive, &release);
        }
    }
    // Queued behind whatever the key itself queued.
    QMetaObject::invokeMethod(
        qApp, [keys, window] { typeNext(keys, window); }, Qt::QueuedConnection);
}
} // namespace

TypingAheadGuard::TypingAheadGuard(int milliseconds)
    : typedIn_(QApplication::focusWidget()), milliseconds_(milliseconds) {
    since_.start();
    qApp->installEventFilter(this);
}

TypingAheadGuard::~TypingAheadGuard() {
    qApp->removeEventFilter(this);
}

bool TypingAheadGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The moments count from when the question shows and takes the focus, however long it took to come.
    if ((type == QEvent::Show || type == QEvent::WindowActivate) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && (!typedIn_ || watched != typedIn_->window())) {
        since_.start();
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    if (since_.elapsed() >= milliseconds_ || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        key->accept(); // no shortcut either: the key is held
        return true;
    }
    // Held where it is first delivered, so it goes no further up the parents.
    if (type == QEvent::KeyPress)
        held_.append({key->key(), key->modifiers(), key->text()});
    return true;
}

void TypingAheadGuard::handBack() {
    qApp->removeEventFilter(this);
    auto keys = std::make_shared<QList<HeldKey>>();
    for (const HeldKey& key : std::as_const(held_))
        if (!endsTheEdit(key.key))
            keys->append(key);
    held_.clear();
    // Back where the person was typing when the question opened, should its closing have left the window
    // without focus.
    QPointer<QWidget> window = typedIn_ ? typedIn_->window() : nullptr;
    if (typedIn_ && !QApplication::focusWidget()) {
        window->activateWindow();
        typedIn_->setFocus(Qt::OtherFocusReason);
    }
    QMetaObject::invokeMethod(
        qApp, [keys, window] { typeNext(keys, window); }, Qt::QueuedConnection);
}
