#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankReconciliation.h"
#include "platform/data/ObjectID.h"
#include "widgets/Alerts.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Account;
class ObjectContext;

// Compares one account with a bank statement (OFX or QFX): an empty account takes its start balance from
// the statement's closing balance; the statement's lines without a cleared transaction of the same amount,
// and the cleared transactions since 2019 without a line, are the findings the sheet shows. A file with
// several statements asks which one to use; one with none is refused with the reader's reason. Main thread.
class ReconcileController : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> save;
        std::function<int(const AlertRequest&)> alert;
        std::function<void(const QString& event, const QVariantMap& properties)> track;
    };

    ReconcileController(ObjectContext& context, Services services);

    void showForAccount(Account* account);
    Account* account() const;
    const QString& filename() const { return filename_; }
    void setFilename(const QString& path) { filename_ = path; }
    static QStringList fileTypes() { return {"ofx", "qfx"}; }

    // Reads the file and reconciles; a file of several statements waits for chooseStatement.
    void import();
    // The labels of the statements to choose from (empty unless a choice is open).
    QStringList statementChoices() const;
    void chooseStatement(int index);

    // The findings in words, one line each.
    QString findingsText() const;

signals:
    void statementChoiceNeeded();
    void findingsChanged();

private:
    void reconcile();

    ObjectContext& context_;
    Services services_;
    ObjectID accountID_;
    QString filename_;
    std::optional<ActivityDictionary> activityDictionary_;
    std::optional<ReconcileFindings> findings_;
};
