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
// emoji. categoryChanged is sent whenever the user set the value.
//
// Return takes a completion: the one highlighted in the popup, or the only one offered ("Hom" with "Home"
// alone completes to "Home"). The Return that ends typing in the field is the field's own: it never also
// reaches the window around it as its default action, so one Return accepts and the next one saves. Tab
// with the popup open takes the completion the same way and moves on.
//
// The question whether to create a typed name that is no category opens while the person may type on: the
// keys typed in its first moments do not answer it, and go to the fields once it is answered (see
// TypingAheadGuard).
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
    void editCategoriesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void evaluate();
    // The completion Return or Tab takes while the popup is open, or nothing.
    QString offeredCompletion() const;
    void updateCompletions(const QString& typed);

    ObjectContext& context_;
    QLineEdit* edit_;
    QToolButton* button_;
    QCompleter* completer_;
    QStringListModel* completions_;
    CategoryDL* value_ = nullptr;
    bool fieldWasEdited_ = false;
    bool evaluating_ = false;
};
