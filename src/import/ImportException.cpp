#include "import/ImportException.h"

ImportException::ImportException(QString name, std::optional<QString> reason, QVariantMap userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {
    QString text = name_;
    if (reason_)
        text += QStringLiteral(": ") + *reason_;
    what_ = text.toStdString();
}
