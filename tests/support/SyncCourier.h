#pragma once

// The file-sync service between two replicas of the shared folder, as the tests need it to misbehave:
// it holds files back, delivers them out of order or truncated, delivers them twice, and leaves the
// conflict copies, "~" files and partial downloads that real services leave.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <functional>

namespace test {

class SyncCourier {
public:
    SyncCourier(QString left, QString right) : left_(std::move(left)), right_(std::move(right)) {}

    struct Policy {
        std::function<bool(const QString& relativePath)> hold;     // not delivered this time
        std::function<bool(const QString& relativePath)> truncate; // delivered cut in half
        bool junk = false;    // leave conflict copies and partial files beside what it delivers
        bool shuffle = false; // deliver in random order, stopping after a random number of files
        QRandomGenerator* random = nullptr;
    };

    // Copies new and changed files both ways and carries deletions over; answers how many it delivered.
    int deliver() { return deliver(Policy{}); }
    int deliver(const Policy& policy) {
        int delivered = propagateDeletions();
        delivered += copyAcross(left_, right_, policy);
        delivered += copyAcross(right_, left_, policy);
        remember();
        return delivered;
    }

    static QStringList files(const QString& root) {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (!QFileInfo(path).fileName().startsWith(u'.'))
                found.append(relative);
        }
        found.sort();
        return found;
    }

private:
    static bool isJunk(const QString& relative) {
        const QString name = QFileInfo(relative).fileName();
        return name.startsWith(u'~') || name.endsWith(QStringLiteral(".partial")) ||
               name.contains(QStringLiteral(" (conflicted copy)"));
    }

    int propagateDeletions() {
        int count = 0;
        const QStringList leftList = files(left_), rightList = files(right_);
        const QSet<QString> leftNow(leftList.begin(), leftList.end());
        const QSet<QString> rightNow(rightList.begin(), rightList.end());
        for (const QString& relative : known_) {
            if (!leftNow.contains(relative) && rightNow.contains(relative))
                count += QFile::remove(right_ + u'/' + relative);
            if (!rightNow.contains(relative) && leftNow.contains(relative))
                count += QFile::remove(left_ + u'/' + relative);
        }
        return count;
    }

    int copyAcross(const QString& from, const QString& to, const Policy& policy) {
        QStringList candidates;
        for (const QString& relative : files(from)) {
            const QFileInfo source(from + u'/' + relative);
            const QFileInfo target(to + u'/' + relative);
            if (!target.exists() || target.size() < source.size()) // shared files only ever grow
                candidates.append(relative);
        }
        if (policy.shuffle && policy.random) {
            std::shuffle(candidates.begin(), candidates.end(), *policy.random);
            candidates = candidates.mid(0, policy.random->bounded(int(candidates.size()) + 1));
        }
        int count = 0;
        for (const QString& relative : candidates) {
            if (policy.hold && policy.hold(relative))
                continue;
            QFile source(from + u'/' + relative);
            if (!source.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = source.readAll();
            if (policy.truncate && policy.truncate(relative))
                bytes.truncate(bytes.size() / 2);
            const QString targetPath = to + u'/' + relative;
            QDir().mkpath(QFileInfo(targetPath).absolutePath());
            QFile target(targetPath);
            if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
                target.write(bytes);
            target.close();
            // Junk beside junk would grow without end over a long run; services leave it beside real files.
            if (policy.junk && !isJunk(relative)) {
                const QFileInfo info(targetPath);
                const QString base = info.absolutePath() + u'/' + info.completeBaseName();
                QFile::copy(targetPath, base + QStringLiteral(" (conflicted copy).") + info.suffix());
                QFile::copy(targetPath, info.absolutePath() + QStringLiteral("/~") + info.fileName());
                QFile partial(targetPath + QStringLiteral(".partial"));
                if (partial.open(QIODevice::WriteOnly))
                    partial.write(bytes.left(bytes.size() / 3));
            }
            ++count;
        }
        return count;
    }

    void remember() {
        known_.clear();
        const QStringList leftNow = files(left_), rightList = files(right_);
        const QSet<QString> rightNow(rightList.begin(), rightList.end());
        for (const QString& relative : leftNow)
            if (rightNow.contains(relative))
                known_.insert(relative);
    }

    QString left_;
    QString right_;
    QSet<QString> known_;
};

} // namespace test
