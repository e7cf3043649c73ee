#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <optional>

// A surface filled with one colour that its owner sets: the main window's empty view, the report
// placeholders, the scheduled screen's background, the bars of printed reports. Until an owner colours
// it, it is red (the desktop's alarm red of the light or dark appearance), so a forgotten colour shows at
// once. A pattern brush lines up with the window's left edge and with the view's own top edge, so that
// neighbouring placeholders continue one pattern.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderView(QWidget* parent = nullptr);

    // The colour set, or the red of the current appearance while none is.
    QBrush color() const;
    void setColor(const QBrush& color);
    // Kept for owners that lay out their rows from the top; widgets are always laid out from the top here.
    bool shouldFlip() const { return shouldFlip_; }
    bool isFlipped() const { return shouldFlip_; }

    // Where a pattern starts, in the view's coordinates: at the window's left edge and the view's top.
    QPoint patternPhase() const;
    static QColor defaultColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QBrush> color_;
    bool shouldFlip_ = false;
};
