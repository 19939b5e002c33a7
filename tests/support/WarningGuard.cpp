#include "tests/support/WarningGuard.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QtTest/QtTest>

#include <cstdio>
#include <cstdlib>

namespace wl::test {

namespace {

// Qt's own notes that say nothing about the code under test, by category ("default" for
// those printed without one) and the start of the message.
struct QtNoise {
    const char* category;
    const char* start;
    const char* reason;
};

constexpr QtNoise qtNoise[] = {
    {"default", "This plugin does not support ",
        "the platform plugin notes what the test's platform cannot do (raise a window, ...)"},
    {"default", "QTemporaryDir: ", "a test's temporary folder that could not be removed at its end"},
    {"default", "QUnifiedTimer::",
        "the animation timer's driver, which a render loop may stop twice under a loaded machine"},
    {"default", "QNetworkReplyImplPrivate::error: Internal problem",
        "a map tile's request that the closed test port refused, given up before its refusal was told"},
    {"default", "PulseAudioService: pa_context_connect() failed",
        "a machine without a sound server, on which the media player's audio output finds none"},
    {"qt.multimedia.player", "Warning: \"Failed to connect: Connection refused\"",
        "the same missing sound server, as the media player's pipeline reports it"},
};

bool isQtNoise(const QMessageLogContext& context, const QString& message)
{
    const QLatin1String category(context.category ? context.category : "default");
    for (const QtNoise& noise : qtNoise) {
        if (category == QLatin1String(noise.category) && message.startsWith(QLatin1String(noise.start)))
            return true;
    }
    return false;
}

struct Guard {
    QMutex mutex;
    QtMessageHandler previous = nullptr;
    QList<ExpectedMessage*> expected;
    // Messages of other threads, told to the test on its own thread's next turn.
    QStringList untold;
};

Guard& guard()
{
    static Guard instance;
    return instance;
}

QString describe(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    return QStringLiteral("%1 [%2]: %3")
        .arg(type == QtCriticalMsg ? QStringLiteral("critical") : QStringLiteral("warning"),
            QLatin1String(context.category ? context.category : "default"), message);
}

void fail(const QString& what)
{
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
}

void failOnMessage(const QString& what)
{
    fail(QStringLiteral("Received a message that resulted in a failure: ") + what);
}

// On the test's own thread: fails the running test function on what other threads printed.
void tellUntold()
{
    QStringList untold;
    {
        QMutexLocker lock(&guard().mutex);
        if (!QTest::currentTestFunction())
            return;
        untold.swap(guard().untold);
    }
    for (const QString& what : std::as_const(untold))
        failOnMessage(what);
}

void warningGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Guard& state = guard();
    const bool counts = (type == QtWarningMsg || type == QtCriticalMsg) && QTest::currentTestFunction()
        && !isQtNoise(context, message);
    if (counts) {
        QMutexLocker lock(&state.mutex);
        for (ExpectedMessage* expected : std::as_const(state.expected)) {
            if (expected->take(type, message))
                return;
        }
    }
    if (counts) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) {
            // The test library fails the test function on a warning itself, after its list of
            // expected messages (QTest::ignoreMessage) has had its say.
            if (type == QtWarningMsg)
                QTest::failOnWarning(
                    QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(message))));
            else
                failOnMessage(describe(type, context, message));
        } else {
            const QString what = QStringLiteral("%1 (on another thread, while %2 ran)")
                                     .arg(describe(type, context, message),
                                         QLatin1String(QTest::currentTestFunction()));
            QMutexLocker lock(&state.mutex);
            state.untold.append(what);
            if (application)
                QMetaObject::invokeMethod(application, &tellUntold, Qt::QueuedConnection);
        }
    }
    if (state.previous)
        state.previous(type, context, message);
}

// A message of another thread printed so late in a test function that no turn of the test's
// own thread came after it still fails the process.
void failOnUntoldAtExit()
{
    QMutexLocker lock(&guard().mutex);
    if (guard().untold.isEmpty())
        return;
    for (const QString& what : std::as_const(guard().untold))
        std::fprintf(stderr, "FAIL!  : Received a message that resulted in a failure: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::abort();
}

} // namespace

void failOnWarnings()
{
    static bool installed = false;
    if (installed || !QTest::currentTestFunction())
        return;
    installed = true;
    guard().previous = qInstallMessageHandler(warningGuard);
    qAddPostRoutine(failOnUntoldAtExit);
}

ExpectedMessage::ExpectedMessage(QtMsgType type, const QRegularExpression& pattern)
    : m_type(type)
    , m_pattern(pattern)
{
    failOnWarnings();
    QMutexLocker lock(&guard().mutex);
    guard().expected.append(this);
}

ExpectedMessage::~ExpectedMessage()
{
    bool seen = false;
    {
        QMutexLocker lock(&guard().mutex);
        guard().expected.removeOne(this);
        seen = m_seen;
    }
    if (!seen && !QTest::currentTestFailed())
        fail(QStringLiteral("An expected message was not printed: ") + m_pattern.pattern());
}

bool ExpectedMessage::seen() const
{
    QMutexLocker lock(&guard().mutex);
    return m_seen;
}

bool ExpectedMessage::take(QtMsgType type, const QString& message)
{
    if (type != m_type || !m_pattern.match(message).hasMatch())
        return false;
    m_seen = true;
    return true;
}

} // namespace wl::test
