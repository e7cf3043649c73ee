/*
 * Draws the sidebar's rows and turns clicks on them into signals. paint and editorEvent both take
 * their rectangles from layoutFor, so a click is tested against the places where the parts were
 * drawn. The row's kind and texts are read from the index's roles each time; the only state kept
 * is the cache of tinted icons. sizeHint gives the row's height with a rough width, while
 * widthToShow measures the parts as they are laid out.
 */
#include "shell/sidebar/SidebarDelegate.h"

#include "shell/sidebar/SidebarModel.h"
#include "widgets/NamedImages.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
using Kind = SidebarNode::Kind;

// A missing role reads as 0, which is taken for a kind like any other, so the index must come from
// a model that answers KindRole.
Kind kindOf(const QModelIndex& index) {
    return Kind(index.data(SidebarModel::KindRole).toInt());
}

// The layout is measured with this text, so it must match what paint draws at the right. An empty
// string sets no room aside: a badge of 0 gets no pill.
QString trailingText(const QModelIndex& index, Kind kind) {
    switch (kind) {
    case Kind::AccountsGroup:
        return index.data(SidebarModel::ToggleTitleRole).toString();
    case Kind::AllAccounts:
    case Kind::Account:
        return index.data(SidebarModel::BalanceTextRole).toString();
    case Kind::Scheduled:
    case Kind::Budget: {
        const qint64 badge = index.data(SidebarModel::BadgeRole).toLongLong();
        return badge > 0 ? QString::number(badge) : QString();
    }
    default:
        return QString();
    }
}

// Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.65 becomes
// 0.325.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}
} // namespace

SidebarDelegate::SidebarDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Expects a base font sized in points, since pointSizeF is -1 for one sized in pixels. A base of
// 10 points gives 8.5.
QFont SidebarDelegate::badgeFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

QFont SidebarDelegate::headerFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    font.setBold(true);
    return font;
}

// The account type matters for Account rows alone, and a type not listed falls back to the "Other"
// icon. Headers and spacers get an empty name; paint returns before it would ask for theirs.
QString SidebarDelegate::iconNameFor(SidebarNode::Kind kind, const QString& accountType) {
    switch (kind) {
    case Kind::AllAccounts:
        return QStringLiteral("SidebarIconAllAccounts");
    case Kind::Account:
        if (accountType == QLatin1String("cash"))
            return QStringLiteral("SidebarIconCash");
        if (accountType == QLatin1String("checking"))
            return QStringLiteral("SidebarIconChecking");
        if (accountType == QLatin1String("savings"))
            return QStringLiteral("SidebarIconSavings");
        if (accountType == QLatin1String("credit_card"))
            return QStringLiteral("SidebarIconCreditCard");
        return QStringLiteral("SidebarIconOther");
    case Kind::Scheduled:
        return QStringLiteral("SidebarIconScheduled");
    case Kind::Budget:
        return QStringLiteral("SidebarIconBudget");
    case Kind::Breakdown:
        return QStringLiteral("SidebarIconBreakdown");
    case Kind::Trends:
        return QStringLiteral("SidebarIconTrends");
    case Kind::ReviewLink:
        return QStringLiteral("SidebarIconHeart");
    default:
        return QString();
    }
}

SidebarCellLayout SidebarDelegate::layoutFor(const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    const Kind kind = kindOf(index);
    // Has to be the font paint uses for this kind, or the toggle and balance would be drawn in
    // rectangles measured for other letters. The badge font is derived from the plain row font,
    // not from the header font.
    const QFont font = kind <= Kind::SupportUsGroup ? headerFont(option.font) : option.font;
    return SidebarCellLayout::compute(option.rect, kind, trailingText(index, kind), QFontMetrics(font),
                                      QFontMetrics(badgeFont(option.font)));
}

// Only the option's font counts here; its rectangle is ignored, as the answer does not depend on
// the present width.
int SidebarDelegate::widthToShow(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Kind kind = kindOf(index);
    const QFont font = kind <= Kind::SupportUsGroup ? headerFont(option.font) : option.font;
    return SidebarCellLayout::widthToShow(kind, index.data().toString(), trailingText(index, kind),
                                          QFontMetrics(font), QFontMetrics(badgeFont(option.font)));
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Kind kind = kindOf(index);
    const QFontMetrics metrics(option.font);
    // An estimate: both texts are measured in the row font, even for headers and badges, and a
    // fixed 2 * 10 + 3 * 16 = 68 pixels is added for margins, icon and gaps.
    const int textWidth = metrics.horizontalAdvance(index.data().toString()) +
                          metrics.horizontalAdvance(trailingText(index, kind));
    // A large font makes rows grow: metrics 24 high give 28 instead of 24. Spacers hold no text
    // and stay at 12.
    const int height =
        std::max(SidebarCellLayout::heightFor(kind),
                 kind == Kind::SpacerTop || kind == Kind::SpacerBottom ? 0 : metrics.height() + 4);
    return QSize(textWidth + 2 * SidebarCellLayout::kMargin + 3 * SidebarCellLayout::kIconSide, height);
}

QPixmap SidebarDelegate::tinted(const QString& name, const QColor& color, qreal devicePixelRatio) const {
    // The key holds all that decides the pixels, so a new palette colour or a screen with another
    // ratio gets its own entry. Entries are not dropped while the delegate lives.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(name, color.name(QColor::HexArgb)).arg(devicePixelRatio);
    if (const auto found = icons_.constFind(key); found != icons_.cend())
        return *found;
    QImage image = NamedImages::image(name, QSize(SidebarCellLayout::kIconSide, SidebarCellLayout::kIconSide),
                                      devicePixelRatio);
    // A painter cannot work on a null image. The null pixmap that results is cached too, so a name
    // without an image is looked up once per colour and ratio.
    if (!image.isNull()) {
        QPainter painter(&image);
        // SourceIn keeps the shape from the image's alpha and takes the colour from the fill, so
        // the image's own colours do not matter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), image.size()), color);
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    icons_.insert(key, pixmap);
    return pixmap;
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& styleOption,
                            const QModelIndex& index) const {
    QStyleOptionViewItem option = styleOption;
    // Works on a copy because the option passed in is const. editorEvent lays out with the option
    // as it comes; the rectangles agree because the model gives no font of its own for a row.
    initStyleOption(&option, index);
    const Kind kind = kindOf(index);
    if (kind == Kind::SpacerTop || kind == Kind::SpacerBottom)
        return;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    // Just the selected row gets a panel from the style; for the others nothing is painted behind
    // the text here.
    if (selected)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const SidebarCellLayout layout = layoutFor(option, index);
    // A window that is not active takes the palette's inactive colours, so the text suits the
    // selection panel as it looks then.
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QString title = index.data().toString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Headers are finished in this branch, which needs its own restore to match the save above.
    if (kind <= Kind::SupportUsGroup) {
        const QFont font = headerFont(option.font);
        painter->setFont(font);
        painter->setPen(withAlpha(option.palette.color(group, QPalette::Text), 0.55));
        painter->drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, layout.titleRect.width()));
        // The room for the toggle is set aside even while it is not drawn, so the header's title
        // does not shift or shorten when the pointer enters.
        if (!layout.toggleRect.isEmpty() && (option.state & QStyle::State_MouseOver)) {
            painter->setPen(TrendsDefines::blue());
            painter->drawText(layout.toggleRect, Qt::AlignRight | Qt::AlignVCenter,
                              index.data(SidebarModel::ToggleTitleRole).toString());
        }
        painter->restore();
        return;
    }

    const QString iconName = iconNameFor(kind, index.data(SidebarModel::AccountTypeRole).toString());
    // On a selected row the icon takes the text colour, to stand out from the selection as the
    // title does.
    const QColor iconColor =
        selected ? text : (kind == Kind::ReviewLink ? TrendsDefines::red() : TrendsDefines::blue());
    // The icon is made for the ratio of the device painted on, so it stays sharp on dense screens;
    // without a device 1.0 is used.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(layout.iconRect.topLeft(), tinted(iconName, iconColor, ratio));

    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(title, Qt::ElideRight, layout.titleRect.width()));

    // Also empty while the balances are still being summed, since the model then has no text for
    // them.
    if (!layout.balanceRect.isEmpty()) {
        painter->setPen(selected ? text : withAlpha(text, 0.65));
        painter->drawText(layout.balanceRect, Qt::AlignRight | Qt::AlignVCenter,
                          index.data(SidebarModel::BalanceTextRole).toString());
    }
    if (!layout.badgeRect.isEmpty()) {
        // The count in a pill: grey on the plain row, light on the selection colour.
        const QColor pill =
            selected ? withAlpha(QColor(Qt::white), 0.3) : withAlpha(TrendsDefines::gray(), 0.35);
        // A radius of half the height makes the ends full half circles: 8 for a pill 16 high.
        QPainterPath path;
        path.addRoundedRect(QRectF(layout.badgeRect), layout.badgeRect.height() / 2.0,
                            layout.badgeRect.height() / 2.0);
        painter->fillPath(path, pill);
        // The same font the pill was measured with in layoutFor, so the number fits inside it.
        painter->setFont(badgeFont(option.font));
        painter->setPen(selected ? QColor(Qt::white)
                                 : withAlpha(option.palette.color(group, QPalette::Text), 0.6));
        painter->drawText(layout.badgeRect, Qt::AlignCenter, trailingText(index, kind));
    }
    if (!layout.dismissRect.isEmpty())
        painter->drawPixmap(layout.dismissRect.topLeft(),
                            tinted(QStringLiteral("ButtonSidebarDismiss"), withAlpha(text, 0.6), ratio));
    painter->restore();
}

// Acts on the release of the left button. True means the click was used up here; false leaves it
// unhandled.
bool SidebarDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The cast is valid because the test above let only mouse button releases through.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Kind kind = kindOf(index);
    const SidebarCellLayout layout = layoutFor(option, index);
    const QPoint at = mouse->position().toPoint();
    // Asks for the position alone, not for the hover state that paint requires before drawing the
    // toggle. With no toggle text the rectangle is null and contains no point.
    if (kind == Kind::AccountsGroup && layout.toggleRect.contains(at)) {
        emit toggleInactiveAccountsClicked();
        return true;
    }
    // The whole row acts as a button. The close button lies inside it and is tested first, so
    // closing the row does not also open the review link.
    if (kind == Kind::ReviewLink) {
        if (layout.dismissRect.contains(at))
            emit dismissReviewClicked();
        else
            emit reviewLinkClicked();
        return true;
    }
    return false;
}
