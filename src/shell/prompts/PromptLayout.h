#pragma once

#include <QList>
#include <QString>

#include <functional>

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The layout of the small prompt windows: the application icon beside a column of a bold title and
// plain text, and a row of buttons at the bottom right, the last one the default.
namespace PromptLayout {
QVBoxLayout* build(QWidget* window, const QString& title, const QString& text,
                   const QList<QPushButton*>& buttons);
// Adds a widget at the end of the text column, above the buttons.
void addToColumn(QVBoxLayout* column, QWidget* widget);
QLabel* plainLabel(const QString& text, QWidget* parent);
// The keys of a dialog for a prompt window that is not one: Escape runs `reject`; Return and Enter press
// the focused button, or run `accept` (the default button's action) when no button has the focus. True
// when the key was taken.
bool handleDialogKey(QWidget* window, QKeyEvent* event, const std::function<void()>& accept,
                     const std::function<void()>& reject);
} // namespace PromptLayout
