#pragma once

#include <QRegularExpression>
#include <QtGlobal>

namespace wl::test {

// From the first call on (inside a test function: the test library's own message handler is
// in place then), every warning and every critical fails the test function in which it is
// printed, whatever its category (QML and its console, Qt's own, ours) and whichever thread
// prints it, but for a short list of Qt's own notes that say nothing about the code under
// test. One printed while no test function runs (between two, or after the last as the
// process ends) fails the run as the process exits. A test that provokes a message on
// purpose says so: a warning of the test's own thread with QTest::ignoreMessage, any message
// (a critical, or one printed by a worker) with an ExpectedMessage. Tests that make QML or a
// view model call it first (initTestCase); the screen helpers call it too.
void failOnWarnings();

// The name the screen helpers have long called it by.
inline void failOnQmlWarnings()
{
    failOnWarnings();
}

// While it lives, messages of that type matching `pattern`, from any thread, are expected:
// they are swallowed instead of failing the test function. The test function fails if none
// came by the time it goes (a worker's message may come late: wait for seen()).
class ExpectedMessage {
public:
    ExpectedMessage(QtMsgType type, const QRegularExpression& pattern);
    ~ExpectedMessage();
    ExpectedMessage(const ExpectedMessage&) = delete;
    ExpectedMessage& operator=(const ExpectedMessage&) = delete;

    bool seen() const;

    // For the guard: whether this expectation takes the message (and marks it seen).
    bool take(QtMsgType type, const QString& message);

private:
    QtMsgType m_type;
    QRegularExpression m_pattern;
    bool m_seen = false;
};

} // namespace wl::test
