#pragma once

#include "device/SafeWriteSettlement.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>

namespace wl {

// The window's question when a navigator write is blocked by an earlier interrupted write of
// the same file whose old file could not be put back: "Give Up Old File" lets the write go on
// (the old file's backup is kept on this computer, see SafeWriteSettler::giveUp), "Cancel"
// refuses it with the text that says what else to do.
//
// While it lives it is the question every navigator write asks (one window, one question;
// a second one blocked at the same time is refused). The write waits in its session for the
// answer. Gone, it answers "Cancel" to a question still open. GUI thread.
//
// It also holds, in `notice`, what a write found of an earlier interrupted write of its file
// and did before it went on (the old file put back, or its backup kept on this computer and
// where), until the rider closes it.
class EarlierWritePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString message READ message NOTIFY shownChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    explicit EarlierWritePrompt(QObject* parent = nullptr);
    ~EarlierWritePrompt() override;

    bool isShown() const { return m_shown; }
    QString message() const { return m_message; }
    QString notice() const { return m_notice; }

    // The confirmation's text: the file, why its old file could not be put back, what giving
    // it up does, and where its backup stays.
    static QString confirmationMessage(const EarlierWriteBlocked& blocked);

    // "Give Up Old File".
    Q_INVOKABLE void giveUp();
    // "Cancel", Escape or any other way of closing.
    Q_INVOKABLE void keep();
    // The notice closed.
    Q_INVOKABLE void clearNotice();

signals:
    void shownChanged();
    void answered(bool giveUp);
    void noticeChanged();

private:
    // The question waiting for its answer: the asking write resumes from answer() directly,
    // also when the prompt is being destroyed (a signal would no longer be delivered then).
    struct Pending {
        std::coroutine_handle<> waiting;
        bool giveUp = false;
    };
    struct Answer {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { pending->waiting = waiting; }
        bool await_resume() const noexcept { return pending->giveUp; }
    };

    static QCoro::Task<bool> ask(QPointer<EarlierWritePrompt> self, EarlierWriteBlocked blocked);
    void answer(bool giveUp);
    // A second notice before the first is closed is added below it.
    void tell(const QString& text);

    bool m_shown = false;
    QString m_message;
    QString m_notice;
    std::shared_ptr<Pending> m_pending;
};

} // namespace wl
