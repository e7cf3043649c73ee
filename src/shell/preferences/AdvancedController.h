#pragma once

#include "shell/preferences/PreferencePane.h"

#include <QObject>
#include <QPointer>

class CloudDataSection;
class QLabel;
class QWidget;

// The "Advanced" pane: whether the shared folder holds this database's copy, asked once a second while
// the pane is shown, and the removal of that copy after a confirmation (CloudDataSection). Showing the
// pane starts the refresh at most once and hiding it stops it; a question still unanswered is never asked
// again on top of it.
class AdvancedController : public QObject, public PreferencePane {
    Q_OBJECT
public:
    AdvancedController();
    ~AdvancedController() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;

    void viewWillAppear();
    void viewWillDisappear();

    QLabel* label() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> view_;
    CloudDataSection* cloudData_ = nullptr;
};
