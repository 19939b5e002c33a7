#pragma once

#include "screens/common/FileChooser.h"
#include "screens/common/TripSourceLoader.h"

#include <QList>
#include <QObject>

#include <deque>
#include <optional>

namespace wl::test {

// A file chooser whose answers a test scripts in advance; it records every request. A
// panel of one location takes the next of `answers`, a panel of several files the next of
// `fileAnswers`; none left is a cancelled panel.
class ScriptedFileChooser : public QObject, public FileChooser {
public:
    std::deque<std::optional<QUrl>> answers;
    std::deque<QList<QUrl>> fileAnswers;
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

    void chooseFiles(const FileChooserRequest& request, FilesCompletion done) override
    {
        requests.append(request);
        QList<QUrl> answer;
        if (!fileAnswers.empty()) {
            answer = fileAnswers.front();
            fileAnswers.pop_front();
        }
        done(answer);
    }
};

// A trip list stand-in that records what it was asked to load; its state is the test's to set.
class RecordingSourceLoader : public TripSourceLoader {
public:
    int mtpLoads = 0;
    int refreshes = 0;
    int disconnects = 0;
    QList<TripSource> sources;
    std::optional<TripSource> source;
    bool loading = false;
    std::optional<QString> error;

    void loadFromMTP() override { ++mtpLoads; }
    void loadSource(const TripSource& chosen) override { sources.append(chosen); }
    void refresh() override { ++refreshes; }
    void disconnect() override
    {
        ++disconnects;
        source.reset();
        error.reset();
    }
    const std::optional<TripSource>& activeSource() const override { return source; }
    bool isLoading() const override { return loading; }
    const std::optional<QString>& errorMessage() const override { return error; }
};

} // namespace wl::test
