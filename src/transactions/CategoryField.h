#pragma once

#include <QWidget>

class CategoryDL;
class ObjectContext;
class QCompleter;
class QLineEdit;
class QStringListModel;
class QToolButton;

// Picks one category, or none: typed with completion of category names, chosen from a menu of every
// category by group, or created after the user agrees. The shown text is the category's name with its
// emoji. categoryChanged is sent whenever the user set the value; returnPressedInField when Return ended
// the typing, before the same Return reaches the window around the field (which should not also take it as
// its default action).
class CategoryField : public QWidget {
    Q_OBJECT
public:
    explicit CategoryField(ObjectContext& context, QWidget* parent = nullptr);

    CategoryDL* categoryValue() const { return value_; }
    // Shows the category; sends nothing.
    void setCategoryValue(CategoryDL* category);
    QLineEdit* lineEdit() const { return edit_; }
    // Focuses the field with its text selected.
    void selectText();
    void showCategoriesMenu();

signals:
    void categoryChanged();
    void returnPressedInField();
    void editCategoriesRequested();

private:
    void evaluate();
    void updateCompletions(const QString& typed);

    ObjectContext& context_;
    QLineEdit* edit_;
    QToolButton* button_;
    QCompleter* completer_;
    QStringListModel* completions_;
    CategoryDL* value_ = nullptr;
    bool fieldWasEdited_ = false;
    bool returnPressed_ = false;
    bool evaluating_ = false;
};
