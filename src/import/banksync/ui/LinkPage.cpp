#include "import/banksync/ui/LinkPage.h"

#include "import/banksync/ui/PlaceholderLinkPage.h"
#include "widgets/Workspace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QTimer>

#include <utility>

Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
LinkPage::Factory& factory() {
    static LinkPage::Factory value;
    return value;
}
LinkPage::Factory& builtIn() {
    static LinkPage::Factory value;
    return value;
}

// The web engine draws through an OpenGL context shared with the application's, which Qt makes at start
// only when asked before the application object: made then, it cost every start about 65 ms, so it is made
// here, before the web engine's first page. Qt exports the call for its own modules.
void shareAnOpenGLContextWithTheWebEngine() {
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(qApp);
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}

// The web engine's page lives in a module of its own beside the executable (in the build) or in the
// program's library folder (installed), loaded at the first page, which registers itself as it loads.
void loadWebEngineModule() {
    static bool tried = false;
    if (std::exchange(tried, true) || builtIn())
        return;
    shareAnOpenGLContextWithTheWebEngine();
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(TOVALINDER_WEB_MODULE ".so");
    for (const QString& path :
         {programFolder.filePath(name),
          programFolder.filePath(QStringLiteral(TOVALINDER_WEB_MODULE_FROM_EXECUTABLE "/") + name)}) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        if (module.load())
            return;
        qWarning().noquote() << "The web page module could not be loaded:" << module.errorString();
    }
}
} // namespace

void LinkPage::registerBuiltIn(Factory value) {
    builtIn() = std::move(value);
}

LinkPage* LinkPage::make(QWidget* parent) {
    if (factory())
        return factory()(parent);
    loadWebEngineModule();
    if (builtIn())
        return builtIn()(parent);
    return new PlaceholderLinkPage(parent);
}

void LinkPage::setFactory(Factory value) {
    factory() = std::move(value);
}

bool LinkPage::acceptNavigation(const LinkNavigation& navigation) {
    using Action = LinkNavigationPolicy::Decision::Action;
    const LinkNavigationPolicy::Decision decision = policy_.decide(navigation);
    switch (decision.action) {
    case Action::Allow:
        return true;
    case Action::OpenInBrowser:
        Workspace::openURL(decision.url);
        return false;
    case Action::Callback:
    case Action::ResumeWithRedirect:
        QTimer::singleShot(0, this, [this, decision] { emit decided(decision); });
        return false;
    case Action::Cancel:
        break;
    }
    // Only the scheme and host: the address may carry tokens.
    if (navigation.url.scheme() == LinkNavigationPolicy::kCallbackScheme)
        qWarning().noquote() << QStringLiteral(
                                    "Link page: a callback \"%1\" not from the link page's main frame "
                                    "is ignored")
                                    .arg(navigation.url.host());
    else
        qInfo().noquote() << QStringLiteral("Link page: navigation to %1:%2 refused")
                                 .arg(navigation.url.scheme(), navigation.url.host());
    return false;
}
