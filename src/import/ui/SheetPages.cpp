#include "import/ui/SheetPages.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace SheetPages {

QLabel* plainLabel(QWidget* parent, const QString& name, bool wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* button(const QString& title, QWidget* parent, const QString& name) {
    auto* pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(name);
    pushButton->setAutoDefault(false);
    return pushButton;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* widget : buttons)
        row->addWidget(widget);
    return row;
}

QWidget* page(QWidget* parent, const QString& name, QBoxLayout*& layout) {
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    return view;
}

Progress progressPage(QWidget* parent, const QString& name, const QString& stopTitle,
                      const QString& stopName) {
    Progress progress;
    QBoxLayout* layout = nullptr;
    progress.page = page(parent, name, layout);
    progress.label = plainLabel(progress.page, QStringLiteral("progressLabel"));
    progress.bar = new QProgressBar(progress.page);
    progress.bar->setObjectName(QStringLiteral("progressBar"));
    progress.bar->setMinimumWidth(360);
    progress.bar->setTextVisible(false);
    progress.stop = button(stopTitle, progress.page, stopName);
    layout->addWidget(progress.label);
    layout->addWidget(progress.bar);
    layout->addStretch(1);
    layout->addLayout(buttonRow({progress.stop}));
    return progress;
}

void setProgress(QProgressBar* bar, qint64 value, qint64 maximum) {
    bar->setRange(0, int(std::min<qint64>(maximum, INT_MAX)));
    bar->setValue(int(std::min<qint64>(value, INT_MAX)));
}

void showPage(QDialog* sheet, QStackedWidget* pages, int index, bool resizable, QSize minimum) {
    const bool shown = sheet->isVisible();
    const QRect before = sheet->geometry();
    pages->setCurrentIndex(index);
    // The sheet takes the size of the page it shows, not of the largest one.
    for (int other = 0; other < pages->count(); ++other) {
        const QSizePolicy::Policy policy = other == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        pages->widget(other)->setSizePolicy(policy, policy);
    }
    // The layouts keep the sizes of the pages as they were until their next pass: without this, a
    // sheet leaving its large mapping page would keep its size.
    pages->updateGeometry();
    if (QLayout* layout = sheet->layout()) {
        layout->invalidate();
        layout->activate();
    }
    sheet->setMinimumSize(resizable ? minimum : QSize(0, 0));
    QSize size = sheet->sizeHint().expandedTo(sheet->minimumSizeHint());
    if (resizable)
        size = size.expandedTo(QSize(720, 420));
    sheet->resize(size);
    // A sheet hangs from its top edge: it keeps that and its right edge from page to page.
    if (shown)
        sheet->move(before.right() - sheet->width() + 1 - (sheet->geometry().x() - sheet->x()),
                    before.top() - (sheet->geometry().y() - sheet->y()));
}

} // namespace SheetPages
