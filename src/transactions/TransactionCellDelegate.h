#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints the cells of the transactions table: the flag (pending, new, or its hover image), the description
// (the payee or a grey title made from the categories, an orange check-number badge after it, the notes on a
// second line), the category or one line per split, the amount coloured by its sign, and a grid line under
// every row but not in the flag column. Texts are drawn as plain text.
class TransactionCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TransactionCellDelegate(QObject* parent = nullptr);

    // The row the pointer rests on in the flag column, -1 for none (the table tells).
    void setHoverFlagRow(int row) { hoverFlagRow_ = row; }

    // Heights, from the font: one line; the description with notes (two lines and 2 points between); the
    // category column of `parts` split lines ((line + 3) × parts − 2).
    static int lineHeight(const QFont& font);
    static int descriptionHeight(const QFont& font, bool hasNotes);
    static int categoriesHeight(const QFont& font, int parts);
    // The height of a row: the taller of its description and its categories, with room above and below.
    static int rowHeight(const QFont& font, bool hasNotes, int parts);
    static constexpr int kVerticalPadding = 10;
    // The payee beside a check-number badge: the whole title when it fits in `room` (its width rounded up
    // to whole pixels, so that nothing is cut from a title that fits), otherwise elided to the room.
    struct FittedText {
        QString text;
        int width = 0;
    };
    static FittedText titleBesideBadge(const QFont& font, const QString& title, int room);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintFlag(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintDescription(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
    void paintCategories(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const;

    int hoverFlagRow_ = -1;
};
