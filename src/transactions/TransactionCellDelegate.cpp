/*
 * Paints table cells in two layers: the style draws background and selection, then the column's
 * own content is drawn over them from the model's roles. The height functions and the paint
 * routines rest on the same line height, gaps and padding, so the room that sizeHint() asks for is
 * the room the painting fills; a gap changed in one place must be changed in the other. Content
 * starts on the row's first text line in each column, which keeps columns level when a row grows
 * for notes or splits. The only state kept between calls is the hovered flag row.
 */
#include "transactions/TransactionCellDelegate.h"

#include "platform/foundation/Decimal.h"
#include "transactions/TransactionListModel.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Amount colours: deposits green, withdrawals red, zero grey.
QColor amountColor(const Decimal& amount) {
    if (amount.sign() > 0)
        return TrendsDefines::amountGreen();
    if (amount.sign() < 0)
        return TrendsDefines::red();
    return TrendsDefines::gray();
}

// A fixed grey at 85 percent opacity, so a little of the row's background shows through.
QColor secondaryText(const QPalette&) {
    QColor grey(0x9B, 0x9B, 0x9B);
    grey.setAlphaF(0.85);
    return grey;
}

QColor gridLine() {
    // The light grey is used when no colour of that name is found.
    return TrendsDefines::colorWithName(QStringLiteral("ColorGridLine")).value_or(QColor(0xE4, 0xE4, 0xE6));
}

const QColor kBadge(0xEC, 0x99, 0x2A);
constexpr int kHorizontalInset = 3;
constexpr int kLineSpacing = 2;

// A font sized in pixels reports a point size of -1, so the scaling goes to the unit the font was
// set in. 13 points become 11; in pixels the division drops the fraction, so 12 gives 10, and the
// result never goes below 8.
QFont smaller(const QFont& font) {
    QFont small = font;
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
    else
        small.setPixelSize(std::max(8, small.pixelSize() * 11 / 13));
    return small;
}
} // namespace

TransactionCellDelegate::TransactionCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int TransactionCellDelegate::lineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

// With lines of 16, a description with notes needs 2 * 16 + 2 = 34.
int TransactionCellDelegate::descriptionHeight(const QFont& font, bool hasNotes) {
    return hasNotes ? 2 * lineHeight(font) + kLineSpacing : lineHeight(font);
}

// Each part takes a line and a gap of 3, and the gap after the last is taken off: with lines of
// 16, three parts need 19 * 3 - 3 = 54. No parts count as one, so such a row still has room for a
// line. paintCategories() steps down by the same line + 3.
int TransactionCellDelegate::categoriesHeight(const QFont& font, int parts) {
    return (lineHeight(font) + 3) * std::max(parts, 1) - 3;
}

// With lines of 16, notes and three parts, this is max(34, 54) + 10 = 64. Half of the padding lies
// above the content, where the paint routines start.
int TransactionCellDelegate::rowHeight(const QFont& font, bool hasNotes, int parts) {
    return std::max(descriptionHeight(font, hasNotes), categoriesHeight(font, parts)) + kVerticalPadding;
}

// Only the width comes from the base class. The height depends on the row's notes and parts and
// not on the column, so the cells of a row agree on it when they share a font.
QSize TransactionCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool hasNotes = !index.data(TransactionListModel::NotesRole).toString().isEmpty();
    const int parts = index.data(TransactionListModel::PartCountRole).toInt();
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight(option.font, hasNotes, parts)};
}

void TransactionCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Background and selection as the style draws them, without the text: the cell's roles are not asked
    // for here (the model gives no font, colour, icon or background of its own), since the display text
    // would be formatted twice, once for an option that never draws it.
    QStyleOptionViewItem base = option;
    base.index = index;
    base.features &= ~QStyleOptionViewItem::HasDisplay;
    base.styleObject = nullptr; // no style animations inside an item view, as the styled delegate sets it
    const bool selected = option.state & QStyle::State_Selected;
    base.state &= ~QStyle::State_HasFocus; // the table frames the current row whole
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    // The column routines change pen, brush, font and render hints without putting them back; the
    // restore at the end keeps those changes out of the next cell.
    painter->save();
    switch (index.column()) {
    case TransactionListModel::FlagColumn:
        paintFlag(painter, option, index);
        break;
    case TransactionListModel::DescriptionColumn:
        paintDescription(painter, option, index);
        break;
    case TransactionListModel::CategoryColumn:
        paintCategories(painter, option, index);
        break;
    default: {
        QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Selection wins over the sign: a selected amount keeps the highlighted text colour.
        if (index.column() == TransactionListModel::AmountColumn && !selected)
            color = amountColor(index.data(TransactionListModel::AmountRole).value<Decimal>());
        painter->setPen(color);
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(6, 0, -10, 0);
        const Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        // The text sits on the first line and not in the middle of a tall cell, so only the
        // horizontal part of the model's alignment is used. The painter's metrics follow its font,
        // so the font must be set before the text is elided.
        painter->drawText(
            QRect(text.left(), text.top() + kVerticalPadding / 2, text.width(), lineHeight(option.font)),
            int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        break;
    }
    }
    if (index.column() != TransactionListModel::FlagColumn) {
        painter->setPen(gridLine());
        // The bottom of a QRect is its last row of pixels (top 0 and height 64 give 63), so the
        // line stays inside the cell.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

// A row with a flag gets a filled dot; one without gets an outline, and only while the pointer
// rests on it. The outline is blue when the row has a bank amount and orange when it has none.
void TransactionCellDelegate::paintFlag(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const QString flag = index.data(TransactionListModel::FlagRole).toString();
    const bool hover = index.row() == hoverFlagRow_;
    const bool bank = index.data(TransactionListModel::HasBankAmountRole).toBool();
    if (flag.isEmpty() && !hover)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    // Pending (entered, not yet at the bank) orange; new (a bank line not yet reviewed) blue.
    const bool isNew = flag == QLatin1String("new") || (flag.isEmpty() && bank);
    QColor color = isNew ? QColor(0x2F, 0x80, 0xED) : QColor(0xF2, 0x99, 0x1E);
    // The dot is centred on the first text line: with lines of 16 and a diameter of 10, it starts
    // 5 + 3 = 8 below the top of the row. A very low row gets a smaller dot.
    const int diameter = std::min(10, option.rect.height() - 4);
    const QRectF dot(option.rect.center().x() - diameter / 2.0,
                     option.rect.top() + kVerticalPadding / 2 + (lineHeight(option.font) - diameter) / 2.0,
                     diameter, diameter);
    painter->setRenderHint(QPainter::Antialiasing);
    if (flag.isEmpty()) { // the hover image: an outline only, never tinted
        painter->setPen(QPen(color, 1.5));
        painter->setBrush(Qt::NoBrush);
    } else {
        if (selected)
            color = option.palette.color(QPalette::HighlightedText);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
    }
    painter->drawEllipse(dot);
}

TransactionCellDelegate::FittedText
TransactionCellDelegate::titleBesideBadge(const QFont& font, const QString& title, int room) {
    // The returned width decides where the badge goes. A title 80.3 wide needs 81, so it is kept
    // whole in a room of 81 and elided in one of 80. The elided text's width is rounded up too,
    // but capped at the room, so that the badge is not pushed out of the cell.
    const int needed = int(std::ceil(QFontMetricsF(font).horizontalAdvance(title)));
    if (needed <= room)
        return {title, needed};
    const QString elided = QFontMetrics(font).elidedText(title, Qt::ElideRight, room);
    return {elided, std::min(room, int(std::ceil(QFontMetricsF(font).horizontalAdvance(elided))))};
}

void TransactionCellDelegate::paintDescription(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QString title = index.data(TransactionListModel::TitleRole).toString();
    const bool categoryBased = index.data(TransactionListModel::TitleIsCategoryBasedRole).toBool();
    const QString notes = index.data(TransactionListModel::NotesRole).toString();
    const QVariant checkNumber = index.data(TransactionListModel::CheckNumberRole);
    const QFont& font = option.font;
    const QFontMetrics metrics(font);
    const int line = lineHeight(font);
    const QRect r = option.rect.adjusted(kHorizontalInset, kVerticalPadding / 2, -kHorizontalInset, 0);

    const QFont badgeFont = smaller(font);
    const QFontMetrics badgeMetrics(badgeFont);
    const QString badgeText = checkNumber.isValid() ? QString::number(checkNumber.toLongLong()) : QString();
    const int badgeWidth = checkNumber.isValid() ? badgeMetrics.horizontalAdvance(badgeText) + 6 : 0;
    // The title gives way to the badge, which keeps its full width after a gap of 7. In 200 pixels
    // with a badge of 30, the title may take 163: a title of 100 puts the badge at 107, and one
    // filling its room puts it at 170, ending at 200. Without a check number the title has the
    // whole width.
    const FittedText shownTitle =
        checkNumber.isValid() ? titleBesideBadge(font, title, std::max(0, r.width() - 7 - badgeWidth))
                              : FittedText{metrics.elidedText(title, Qt::ElideRight, r.width()), r.width()};
    const int titleWidth = shownTitle.width;

    QColor titleColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor notesColor = secondaryText(option.palette);
    // Selection is tested first, so a title made from categories loses its grey on a selected row,
    // while the notes stay fainter than the title.
    if (selected) {
        notesColor = option.palette.color(QPalette::HighlightedText);
        notesColor.setAlphaF(0.6);
    } else if (categoryBased) {
        titleColor = secondaryText(option.palette);
    }
    painter->setFont(font);
    painter->setPen(titleColor);
    painter->drawText(QRect(r.left(), r.top(), titleWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                      shownTitle.text);
    if (!notes.isEmpty()) {
        painter->setPen(notesColor);
        // With lines of 16 the notes start 18 below the title, on the second line that
        // descriptionHeight() makes room for.
        painter->drawText(QRect(r.left(), r.top() + line + kLineSpacing, r.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(notes, Qt::ElideRight, r.width()));
    }
    if (checkNumber.isValid()) {
        // The badge is centred on the title's line, which may fall on half a pixel: a line of 17
        // and a badge of 16 leave 0.5 above. Hence the division by 2.0 and the QRectF.
        const int badgeHeight = badgeMetrics.height() + 2;
        const QRectF badge(r.left() + titleWidth + 7, r.top() + (line - badgeHeight) / 2.0, badgeWidth,
                           badgeHeight);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        QColor fill = selected ? QColor(255, 255, 255, 51) : kBadge;
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, 2.0, 2.0);
        painter->setFont(badgeFont);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, badgeText);
    }
}

void TransactionCellDelegate::paintCategories(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QFont& font = option.font;
    const QFontMetrics metrics(font);
    const int line = lineHeight(font);
    const QRect r = option.rect.adjusted(6, kVerticalPadding / 2, -6, 0);
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor grey = selected ? text : TrendsDefines::gray();
    painter->setFont(font);
    // With one part or none, the display text is the whole content; the label and amount lists are
    // asked for only when there are splits.
    if (index.data(TransactionListModel::PartCountRole).toInt() <= 1) {
        painter->setPen(text);
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        return;
    }
    const QStringList labels = index.data(TransactionListModel::CategoryLabelsRole).toStringList();
    const QStringList amounts = index.data(TransactionListModel::CategoryAmountsRole).toStringList();
    // Labels and amounts are paired by position, and the loop ends with the shorter list, so
    // neither is read past its end.
    for (qsizetype i = 0; i < labels.size() && i < amounts.size(); ++i) {
        const int top = r.top() + int(i) * (line + 3);
        const int amountWidth = metrics.horizontalAdvance(amounts[i]);
        const int wanted = metrics.horizontalAdvance(labels[i]);
        // The amount keeps its width and the label gives way: in 200 pixels with an amount of 60,
        // a label wanting 170 gets 140 and is elided. A shorter label takes only what it wants,
        // and the amount follows directly after it.
        const int labelWidth = std::min(wanted, std::max(0, r.width() - amountWidth));
        painter->setPen(text);
        painter->drawText(QRect(r.left(), top, labelWidth + 1, line), Qt::AlignLeft | Qt::AlignVCenter,
                          labelWidth >= wanted ? labels[i]
                                               : metrics.elidedText(labels[i], Qt::ElideRight, labelWidth));
        painter->setPen(grey);
        painter->drawText(QRect(r.left() + labelWidth, top, r.width() - labelWidth, line),
                          Qt::AlignLeft | Qt::AlignVCenter, amounts[i]);
    }
}
