/*
 * Connects the outline, its delegate and the buttons to the controller, which must outlive this
 * view because it is held by reference. Clicks and the outline's delete request go to the
 * controller; its signals come back to select a row, open an edit or swap the tip with the add
 * buttons. The outline's selection decides both whether Delete is enabled and which row it acts
 * on.
 */
#include "planning/panes/CategoriesView.h"

#include "planning/panes/CategoriesController.h"
#include "planning/panes/CategoriesOutlineDelegate.h"
#include "planning/panes/CategoriesOutlineView.h"

#include "ui_Categories.h"

#include <QHeaderView>
#include <QTimer>

CategoriesView::CategoriesView(CategoriesController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), ui_(std::make_unique<Ui::Categories>()),
      delegate_(new CategoriesOutlineDelegate(this)) {
    ui_->setupUi(this);
    // Comes after setupUi, which gives a widget without a name the name of its form.
    setObjectName(QStringLiteral("categoriesPane"));
    CategoriesOutlineView* outline = ui_->outlineView;
    outline->setModel(&controller_.model());
    outline->setItemDelegate(delegate_);
    outline->setAcceptDrops(true);
    outline->setDropIndicatorShown(true);
    outline->header()->setStretchLastSection(false);
    outline->header()->setSectionResizeMode(CategoriesOutlineModel::NameColumn, QHeaderView::Stretch);
    outline->header()->setSectionResizeMode(CategoriesOutlineModel::EmojiColumn, QHeaderView::Fixed);
    // The emoji column is fixed at twice the width of its title: a title 40 pixels wide gives a
    // column of 80.
    outline->header()->resizeSection(
        CategoriesOutlineModel::EmojiColumn,
        outline->header()->fontMetrics().horizontalAdvance(QStringLiteral("Emoji")) * 2);
    outline->expandAll();

    // The delegate has plain function members instead of signals here, since the first must hand
    // the controller's answer back: whether this cell may be edited.
    delegate_->editingBegins = [this](const QModelIndex& index) {
        return controller_.shouldEditTableColumn(index);
    };
    delegate_->editingEnded = [this](const QModelIndex& index) { controller_.editingEnded(index); };

    connect(ui_->addCategoryButton, &QPushButton::clicked, &controller_, &CategoriesController::addCategory);
    connect(ui_->addGroupButton, &QPushButton::clicked, &controller_, &CategoriesController::addGroup);
    // The row is looked up at the moment of the request, because the outline's Delete key emits
    // its signal whether or not exactly one row is selected.
    auto deleteSelected = [this] {
        if (const QModelIndex row = soleSelectedRow(); row.isValid())
            controller_.deleteItem(row);
    };
    connect(ui_->deleteButton, &QPushButton::clicked, this, deleteSelected);
    connect(outline, &CategoriesOutlineView::deleteRequested, this, deleteSelected);
    connect(&controller_, &CategoriesController::selectRowRequested, this, &CategoriesView::selectRow);
    connect(&controller_, &CategoriesController::emojiEditingChanged, this, &CategoriesView::showEmojiTip);
    // A group that comes shows its categories.
    connect(&controller_.model(), &QAbstractItemModel::rowsInserted, outline,
            [outline](const QModelIndex& parent, int first, int last) {
                // Only rows without a parent are groups to open. Groups inserted at rows 2 to 3
                // are both expanded, while a category inserted under a group leaves the expansion
                // as it is.
                if (!parent.isValid())
                    for (int row = first; row <= last; ++row)
                        outline->expand(outline->model()->index(row, 0));
            });
    // setModel gives the outline a new selection model, so this connection has to come after it.
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CategoriesView::updateDeleteButton);
    connect(&controller_.model(), &QAbstractItemModel::rowsRemoved, this,
            &CategoriesView::updateDeleteButton);
    updateDeleteButton();
}

// Defined here, where Ui::Categories is a complete type, as the unique_ptr needs that to delete it
// and the header only declares it.
CategoriesView::~CategoriesView() = default;

CategoriesOutlineView* CategoriesView::outlineView() const {
    return ui_->outlineView;
}
QPushButton* CategoriesView::addCategoryButton() const {
    return ui_->addCategoryButton;
}
QPushButton* CategoriesView::addGroupButton() const {
    return ui_->addGroupButton;
}
QWidget* CategoriesView::tip() const {
    return ui_->tip;
}

void CategoriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window takes its size only once shown, and the outline keeps the scroll of its first, smaller
    // layout: once the window has its size, the pane opens at its selection, or at its first row.
    QTimer::singleShot(0, this, &CategoriesView::revealSelectionOrTop);
}

void CategoriesView::revealSelectionOrTop() {
    CategoriesOutlineView* outline = ui_->outlineView;
    const QModelIndex current = outline->currentIndex();
    // An outline can have a current row that is not selected. Such a row doesn't count, and the
    // outline goes to its top.
    if (current.isValid() && outline->selectionModel()->isSelected(current))
        outline->scrollTo(current);
    else
        outline->scrollToTop();
}

void CategoriesView::selectRow(const QModelIndex& index, bool edit, const QString& text) {
    CategoriesOutlineView* outline = ui_->outlineView;
    // A row in a collapsed group could be neither scrolled to nor edited, so its group is opened
    // first.
    if (index.parent().isValid())
        outline->expand(index.parent());
    // Clearing the old selection leaves this row as the only one selected, which is what the
    // delete button needs to be enabled.
    outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    outline->scrollTo(index);
    if (!edit)
        return;
    outline->setFocus(Qt::OtherFocusReason);
    // The text is meant for the edit opened on the next line only. It is reset afterwards even if
    // no editor opened, so that it isn't left for an edit the person starts later.
    delegate_->setTextForNextEdit(text);
    outline->edit(index.siblingAtColumn(CategoriesOutlineModel::NameColumn));
    delegate_->setTextForNextEdit(QString());
}

void CategoriesView::showEmojiTip(bool editing) {
    // The tip and the two add buttons are shown in turn; the delete button stays visible in both
    // cases.
    ui_->tip->setVisible(editing);
    ui_->addCategoryButton->setVisible(!editing);
    ui_->addGroupButton->setVisible(!editing);
}

void CategoriesView::updateDeleteButton() {
    ui_->deleteButton->setEnabled(soleSelectedRow().isValid());
}

QModelIndex CategoriesView::soleSelectedRow() const {
    const QModelIndexList rows =
        ui_->outlineView->selectionModel()->selectedRows(CategoriesOutlineModel::NameColumn);
    return rows.size() == 1 ? rows.first() : QModelIndex();
}
