#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

// The action button of a scheduled row ("Pay", "Deposit" or "Transfer", the index's text), drawn centred
// in its cell: a filled rounded button in the colour of the kind, darker while pressed, and on a selected
// row an outlined white button so that it reads on the selection colour. A press and release inside the
// button sends `clicked` with the row's index; a press that leaves the button sends nothing.
class ScheduledButton : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 72;
    static constexpr int kHeight = 24;
    static constexpr int kFontPointSize = 10;

    explicit ScheduledButton(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the button lies in a cell.
    static QRect buttonRect(const QRect& cell, const QString& title);
    static QColor backgroundForKind(int kind);
    static QFont buttonFont();

signals:
    void clicked(const QModelIndex& index);

protected:
    // The release after a press on a button is taken wherever it happens, so the button never stays
    // drawn pressed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPersistentModelIndex pressed_;
    QPointer<QAbstractItemView> view_;
};
