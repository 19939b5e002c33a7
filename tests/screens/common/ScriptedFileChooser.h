#pragma once

#include "screens/common/FileChooser.h"
#include "screens/common/TripSourceLoader.h"

#include <QList>
#include <QObject>

#include <deque>

namespace wl::test {

// A file chooser whose answers a test scripts in advance; it records every request.
class ScriptedFileChooser : public QObject, public FileChooser {
public:
    std::deque<std::optional<QUrl>> answers;
    QList<FileChooserRequest> requests;

    void choose(const FileChooserRequest& request, Completion done) override
    {
        requests.append(request);
        std::optional<QUrl> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        done(answer);
    }
};

// A trip list stand-in that records what it was asked to load.
class RecordingSourceLoader : public TripSourceLoader {
public:
    int mtpLoads = 0;
    QList<TripSource> sources;

    void loadFromMTP() override { ++mtpLoads; }
    void loadSource(const TripSource& source) override { sources.append(source); }
};

} // namespace wl::test
