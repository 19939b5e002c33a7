#pragma once

#include "formats/gpx/CurrentGPXListing.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace wl::test {

// A navigator's Current.gpx holding `bytes`, in a folder of its own that goes with it.
class CurrentGPXFileOf {
public:
    explicit CurrentGPXFileOf(const QByteArray& bytes)
    {
        QFile file(path());
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("the test's Current.gpx cannot be written");
    }
    QString path() const { return m_folder.filePath(QStringLiteral("Current.gpx")); }

private:
    QTemporaryDir m_folder;
};

// What a Current.gpx holding `bytes` lists, read from its file as the app reads it.
inline CurrentGPXListing listingOf(const QByteArray& bytes)
{
    const CurrentGPXFileOf file(bytes);
    return CurrentGPXListing::readFile(file.path());
}

} // namespace wl::test
