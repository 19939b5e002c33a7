#include "tests/support/WarningGuard.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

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
    // Messages of other threads, told to the test on its own thread's next turn, or at the
    // end of the test function in which they came at the latest; by that function's name.
    QList<std::pair<QByteArray, QString>> untold;
    // Messages that came while no test function ran (after the last one, as the process ends):
    // they fail the run as it exits.
    QStringList outside;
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
        const char* function = QTest::currentTestFunction();
        if (!function)
            return;
        // One that came in an earlier function (as it was ending) is no failure of this one:
        // it fails the run at its exit.
        guard().untold.removeIf([&](const std::pair<QByteArray, QString>& message) {
            if (message.first != function)
                return false;
            untold.append(message.second);
            return true;
        });
    }
    for (const QString& what : std::as_const(untold))
        failOnMessage(what);
}

// Tells the test's own thread what other threads printed, on the first of: its next turn, or
// the end of the running test function. The test library deletes the objects whose deletion
// is due (deferred deletion) as each test function ends, before it settles whether the
// function passed, whether or not the function gave its thread a turn; a queued call would
// wait for a turn, which may come only in a later test function, or never.
class UntoldTeller : public QObject {
public:
    ~UntoldTeller() override { tellUntold(); }
};

void tellUntoldSoon(QCoreApplication* application)
{
    auto* teller = new UntoldTeller;
    teller->moveToThread(application->thread());
    teller->deleteLater();
}

// Whether the message fails the test: a warning or a critical but for Qt's notes.
bool counts(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    return (type == QtWarningMsg || type == QtCriticalMsg) && !isQtNoise(context, message);
}

// Whether a test expects the message (which is then marked seen).
bool isExpected(QtMsgType type, const QString& message)
{
    QMutexLocker lock(&guard().mutex);
    for (ExpectedMessage* expected : std::as_const(guard().expected)) {
        if (expected->take(type, message))
            return true;
    }
    return false;
}

void failAtExit(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&guard().mutex);
    guard().outside.append(describe(type, context, message) + QStringLiteral(" (while no test function ran)"));
}

std::atomic_bool guarding { false };

// The handler beneath the test library's: the test library puts it back as its run ends, so
// that it hears what is printed after the last test function (the application object going,
// the work it waits for, static objects going).
QtMessageHandler beneathTheTestLibrary = nullptr;

void afterTheTests(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (guarding.load() && !QTest::currentTestFunction() && counts(type, context, message)) {
        if (isExpected(type, message))
            return;
        failAtExit(type, context, message);
    }
    if (beneathTheTestLibrary)
        beneathTheTestLibrary(type, context, message);
}

// Before main(), so before the test library puts its own handler in place.
const bool beneathInstalled = [] {
    guard();
    beneathTheTestLibrary = qInstallMessageHandler(afterTheTests);
    return true;
}();

void warningGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Guard& state = guard();
    const char* function = QTest::currentTestFunction();
    if (counts(type, context, message) && isExpected(type, message))
        return;
    if (counts(type, context, message) && !function) {
        failAtExit(type, context, message);
    } else if (counts(type, context, message)) {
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
                                     .arg(describe(type, context, message), QLatin1String(function));
            {
                QMutexLocker lock(&state.mutex);
                state.untold.append({ QByteArray(function), what });
            }
            if (application)
                tellUntoldSoon(application);
        }
    }
    if (state.previous)
        state.previous(type, context, message);
}

// A message that came while no test function ran, or one of another thread that came as its
// test function was ending (too late for it to be told), fails the run as the process exits:
// the test library has said its last word by then.
void failOnMessagesOutsideAtExit()
{
    QStringList failures;
    {
        QMutexLocker lock(&guard().mutex);
        for (const auto& message : std::as_const(guard().untold))
            failures.append(message.second);
        failures += guard().outside;
    }
    // What is printed from here on, as the guard itself goes, is no longer its business.
    guarding.store(false);
    qInstallMessageHandler(beneathTheTestLibrary);
    if (failures.isEmpty())
        return;
    for (const QString& what : failures)
        std::fprintf(stderr, "FAIL!  : Received a message that resulted in a failure: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void failOnWarnings()
{
    static bool installed = false;
    if (installed || !QTest::currentTestFunction())
        return;
    installed = true;
    guarding.store(true);
    guard().previous = qInstallMessageHandler(warningGuard);
    // After the application object and every static object made after this call are gone,
    // and what they printed as they went with them.
    std::atexit(failOnMessagesOutsideAtExit);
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
