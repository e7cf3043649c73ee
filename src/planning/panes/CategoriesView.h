#pragma once

#include <QModelIndex>
#include <QWidget>

#include <memory>

class CategoriesController;
class CategoriesOutlineDelegate;
class CategoriesOutlineView;
class QPushButton;
namespace Ui {
class Categories;
}

// The categories pane's view (interface file "Categories"): the outline of groups and categories with its
// name and emoji columns, the buttons that add a category or a group and delete the selected row, and the
// tip shown while an emoji is edited. Wiring only: the controller holds the state.
class CategoriesView : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesView(CategoriesController& controller, QWidget* parent = nullptr);
    ~CategoriesView() override;

    CategoriesOutlineView* outlineView() const;
    QPushButton* addCategoryButton() const;
    QPushButton* addGroupButton() const;
    QWidget* tip() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void revealSelectionOrTop();
    void selectRow(const QModelIndex& index, bool edit, const QString& text);
    void showEmojiTip(bool editing);
    void updateDeleteButton();
    // Delete acts on one row: the one selected, or none when no row or several rows are selected.
    QModelIndex soleSelectedRow() const;

    CategoriesController& controller_;
    std::unique_ptr<Ui::Categories> ui_;
    CategoriesOutlineDelegate* delegate_;
};
