#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <optional>

// A trail of named crumbs, first to last. Only crumbs before the last can be clicked; a click cuts the
// trail back to the clicked crumb.
class BreadcrumbTrail {
public:
    struct Crumb {
        QString name;
        QVariant representedObject;
        bool operator==(const Crumb& other) const = default;
    };
    // One drawn piece: a crumb's name or the chevron between two crumbs, with its box in view coordinates
    // (y grows downwards) and the crumb it stands for (-1 for a chevron).
    struct Piece {
        QString text;
        QRectF rect;
        int crumb = -1;
        bool isCurrent = false;
    };

    static constexpr qreal kLeftInset = 19;
    static constexpr qreal kGap = 7;
    static inline const QString kChevron = QStringLiteral("\u203A");

    void addBreadcrumb(const QString& name, const QVariant& representedObject);
    void clearCrumbs();
    // Keeps only the first crumb; the trail must hold one.
    void resetToRoot();
    QString labelOfTopmostCrumb() const;
    const QList<Crumb>& crumbs() const { return crumbs_; }

    // Cuts the trail after an earlier crumb and answers it; none for the last crumb or a bad index.
    std::optional<Crumb> click(int index);

    // Names left to right from x 19, each followed by a gap of 7, the chevron and another gap; the label
    // font for earlier crumbs, the current font (bold) for the last, the chevron font between. Boxes are
    // centred on the view's height.
    QList<Piece> layout(const QFont& labelFont, const QFont& currentFont, const QFont& chevronFont,
                        qreal height) const;
    // The clickable crumb at the point, or -1.
    static int crumbAt(const QList<Piece>& pieces, const QPointF& point);

private:
    QList<Crumb> crumbs_;
};
