#pragma once

#include <QSize>
#include <QString>

#include <initializer_list>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

// The pieces the import sheets build their pages from: one window whose content is one page at a time,
// plain-text labels (bank and file texts are never rich text), buttons that never take Return from the
// sheet's default button, and the progress page.
namespace SheetPages {

QLabel* plainLabel(QWidget* parent, const QString& name, bool wrap = true);
QPushButton* button(const QString& title, QWidget* parent, const QString& name);
// The buttons at the right end of a row.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);
// A page without margins of its own: the sheet gives them.
QWidget* page(QWidget* parent, const QString& name, QBoxLayout*& layout);

// The widgets of a progress page: what is being done, the bar, and the one button that stops it.
struct Progress {
    QWidget* page = nullptr;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* stop = nullptr;
};
Progress progressPage(QWidget* parent, const QString& name, const QString& stopTitle,
                      const QString& stopName);
// Sets the bar to a value of a maximum (maximum 0: busy, nothing known yet).
void setProgress(QProgressBar* bar, qint64 value, qint64 maximum);

// Shows page `index` and fits the sheet to it; a resizable page is at least `minimum` and opens at
// least 720 by 420.
void showPage(QDialog* sheet, QStackedWidget* pages, int index, bool resizable, QSize minimum);

} // namespace SheetPages
