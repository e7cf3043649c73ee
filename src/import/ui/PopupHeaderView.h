#pragma once

#include <QHeaderView>

// A table header whose sections open a menu: a click inside a section (3 points in from either edge, so
// that its edges still resize the column) asks for the menu of that column; elsewhere the header behaves
// as usual. Each section draws a small up-and-down arrow mark at its right.
class PopupHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit PopupHeaderView(QWidget* parent = nullptr);

    // The rectangle of a section in this view's coordinates.
    QRect sectionRect(int logicalIndex) const;

signals:
    void menuRequested(int column, const QRect& sectionRect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
