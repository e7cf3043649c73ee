#pragma once

#include <QTreeView>

// The categories outline: a tree view that opens the selected row's name on Return (as on F2), goes from
// the name to the emoji and back with Tab and Shift+Tab while editing, and asks for the selected row's
// deletion on Delete or Backspace.
class CategoriesOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit CategoriesOutlineView(QWidget* parent = nullptr);

signals:
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};
