/*
 * Passes address requests to the desktop, unless a test has installed a function that answers
 * them. Opening goes through Qt's desktop services, while the handler lookup runs xdg-mime and
 * blocks the caller until it ends or times out.
 */
#include "widgets/Workspace.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>

namespace {
// Each function is checked separately, so an answerer that sets only one leaves the other request
// going to the desktop.
Workspace::Answerer testAnswerer;
constexpr int kQueryTimeoutMs = 2000;
} // namespace

void Workspace::setAnswererForTesting(Answerer answerer) {
    testAnswerer = std::move(answerer);
}

bool Workspace::openURL(const QUrl& url) {
    if (testAnswerer.openURL)
        return testAnswerer.openURL(url);
    return QDesktopServices::openUrl(url);
}

QString Workspace::applicationForURL(const QUrl& url) {
    if (testAnswerer.applicationForURL)
        return testAnswerer.applicationForURL(url);
    // The scheme is checked first: it becomes part of a MIME type name passed to the desktop's query.
    static const QRegularExpression schemeSyntax(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    const QString scheme = url.scheme().toLower();
    if (!schemeSyntax.match(scheme).hasMatch())
        return QString();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // This is also false when xdg-mime cannot be started, so a desktop without it gives an empty
    // answer.
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        // Gives the killed process a moment to end before query is destroyed.
        query.waitForFinished(100);
        return QString();
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return QString();
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}
