#pragma once

#include <QWidget>

class QLabel;

// One amount label of the trends chart: the text on a small rounded background, sized to the text plus 4
// on every side. It lies over the chart at the left edge and takes no mouse events.
class LineChartTickView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 4;

    explicit LineChartTickView(QWidget* parent = nullptr);

    void setStringValue(const QString& text);
    QString stringValue() const;
    // The height of a label in this widget's font, background included.
    int labelHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void calculateSize();
    QLabel* stringLabel_;
};
