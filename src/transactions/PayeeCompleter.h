#pragma once

#include <QObject>
#include <QString>

class ObjectContext;
class QLineEdit;

// Completes a payee as it is typed: the shortest earlier payee that begins with the typed text (ignoring
// case) is offered, the typed characters kept as typed and the completed part selected. Right after a
// delete key nothing is offered, so that deleting the offered part sticks. When editing ends on the
// completion (the text equals it ignoring case), the field takes the completion's exact spelling and
// completionAccepted tells which payee it was. Return while the completed part is offered accepts it
// without ending anything else (the window around the field does not see that Return).
class PayeeCompleter : public QObject {
    Q_OBJECT
public:
    PayeeCompleter(QLineEdit* field, ObjectContext& context);

    // Forgets the offer (a new editing begins).
    void reset();
    const QString& currentCompletion() const { return currentCompletion_; }

signals:
    void completionAccepted(const QString& payee);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(const QString& typed);
    void editingEnded();
    // A completion is shown with its completed part selected.
    bool isOffering() const;

    QLineEdit* field_;
    ObjectContext& context_;
    bool userPressedDelete_ = false;
    QString currentCompletion_;
};
