#pragma once

#include <QWidget>

class QButtonGroup;

// A row of mutually exclusive segments, one of them selected (the stand-in of the platform's segmented
// control). Labels are set by whoever shows it; the first segment starts selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(int segmentCount, QWidget* parent = nullptr);

    void setLabel(int segment, const QString& label); // plain text
    QString label(int segment) const;
    int selectedSegment() const;
    void setSelectedSegment(int segment);

signals:
    // The person chose another segment.
    void selectionChanged(int segment);

private:
    QButtonGroup* group_;
};
