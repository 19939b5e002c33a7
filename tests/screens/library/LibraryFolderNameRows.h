#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace wl::test {

// The names every library area's "New Folder" must refuse or trim: columns "typed",
// "created" (empty: nothing is made) and "error" (a part of the message; empty: none).
inline void addFolderNameRows()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("error");
    // Qt reads a leading colon as a resource path: the folder would land in the working
    // directory.
    QTest::newRow("leading colon") << ":x" << "" << "\":x\" cannot be used as a folder name.";
    QTest::newRow("backslash") << "a\\b" << "" << "cannot contain \"/\" or \"\\\"";
    QTest::newRow("dot dot") << ".." << "" << "\"..\" cannot be used";
    QTest::newRow("blanks around") << " x " << "x" << "";
    QTest::newRow("tab inside") << "a\tb" << "" << "cannot contain control characters";
    QTest::newRow("line break") << "a\nb" << "" << "cannot contain control characters";
    QTest::newRow("control character") << QStringLiteral("a\x01") << "" << "cannot contain control characters";
    // Shown as blanks, as a line break would be.
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "" << "cannot contain control characters";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "" << "cannot contain control characters";
    // Names made from the rider's text follow the safe-name rule of files.
    QTest::newRow("right-to-left override") << QStringLiteral("a\u202Eb") << "" << "invisible formatting characters";
    QTest::newRow("300 characters") << QString(300, u'f') << "" << "too long";
}

// Whether a folder `typed` was made in the process's working directory (it is removed, so
// that a failing run leaves nothing behind).
inline bool madeInWorkingDirectory(const QString& typed)
{
    const QString path = QDir::currentPath() + QLatin1Char('/') + typed;
    if (typed.isEmpty() || typed.contains(QLatin1Char('/')) || !QFileInfo(path).isDir() || typed == u".."
        || typed == u".")
        return false;
    QDir().rmdir(path);
    return true;
}

} // namespace wl::test
