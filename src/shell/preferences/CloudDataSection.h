#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// Whether the shared folder holds this database's copy, and the button that removes that copy: the
// advanced section of the iCloud pane and the body of the Advanced pane.
//
// While it is refreshing it asks the folder once a second. A question still unanswered is never asked
// again on top of it (a slow or hung folder gets one question, not a queue of them), starting the
// refresh while it runs changes nothing, and an answer that arrives after the section went is dropped.
// Removing the copy changes neither whether sync is on nor the local data.
class CloudDataSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1000;

    explicit CloudDataSection(QWidget* parent = nullptr);

    // Asks the folder now, unless a question is unanswered.
    void setUIState();
    void startRefreshTimer();
    void stopRefreshTimer();
    bool isAsking() const { return asking_; }
    // Confirms, then removes the copy from the shared folder; an alert tells of a failure.
    void deleteiCloudData();

    static void showDemoNotice(QWidget* parent);

    QLabel* label() const { return label_; }
    QPushButton* resetDataButton() const { return resetDataButton_; }

private:
    QLabel* label_;
    QPushButton* resetDataButton_;
    QTimer* refreshTimer_;
    bool asking_ = false;
};
