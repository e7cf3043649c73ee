#pragma once

#include <QStyledItemDelegate>

#include <functional>

// The outline's cells: group names in bold, emoji a little larger and centred, rows with room to read;
// tells the pane when an edit begins (it may refuse it) and when it ends, and can start the next edit with
// a text of its own in the field (a refused name to correct) instead of the stored value.
class CategoriesOutlineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CategoriesOutlineDelegate(QObject* parent = nullptr);

    std::function<bool(const QModelIndex&)> editingBegins;
    std::function<void(const QModelIndex&)> editingEnded;
    // The text the next editor starts with (a null text: the stored value).
    void setTextForNextEdit(const QString& text) { nextText_ = text; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    mutable QString nextText_;
};
