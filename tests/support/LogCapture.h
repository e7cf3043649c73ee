#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every line the code under test logs, while it lives (one at a time).
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static QString all() { return lines().join(QLatin1Char('\n')); }

private:
    QtMessageHandler previous_;
};
