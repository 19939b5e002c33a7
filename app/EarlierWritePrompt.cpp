/*
 * Connects the write settler's question and notice hooks to one prompt object. A blocked write
 * calls ask(), which stores a shared Pending, shows the question and suspends; answer() or the
 * destructor takes that Pending and resumes the write directly. The hooks hold a QPointer, so a
 * call after the prompt is gone is refused or dropped.
 */
#include "app/EarlierWritePrompt.h"

#include <utility>

namespace wl {

namespace {

EarlierWritePrompt*& installed()
{
    static EarlierWritePrompt* prompt = nullptr;
    return prompt;
}

} // namespace

EarlierWritePrompt::EarlierWritePrompt(QObject* parent)
    : QObject(parent)
{
    installed() = this;
    QPointer<EarlierWritePrompt> self(this);
    SafeWriteSettler::setEarlierWriteQuestion(
        [self](EarlierWriteBlocked blocked) { return ask(self, std::move(blocked)); });
    SafeWriteSettler::setEarlierWriteNotice([self](QString text) {
        if (self)
            self->tell(text);
    });
}

EarlierWritePrompt::~EarlierWritePrompt()
{
    // A prompt created later has put its own hooks in place; the older one must then leave them
    // alone.
    if (installed() == this) {
        installed() = nullptr;
        SafeWriteSettler::setEarlierWriteQuestion({});
        SafeWriteSettler::setEarlierWriteNotice({});
    }
    if (m_shown) {
        m_shown = false;
        // giveUp keeps its default of false here, so the resumed write reads a refusal.
        const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
        if (pending && pending->waiting)
            pending->waiting.resume();
    }
}

QString EarlierWritePrompt::confirmationMessage(const EarlierWriteBlocked& blocked)
{
    return QStringLiteral("An earlier write of %1 to the navigator was interrupted, and the old %1 could not be put "
                          "back because %2.\n\nGive the old file up to write the new %1? The old file is then no longer "
                          "put back on the navigator. Its backup is not deleted: it stays on this computer at %3.")
        .arg(blocked.fileName(), blocked.reason(), blocked.keptBackupPath());
}

QCoro::Task<bool> EarlierWritePrompt::ask(QPointer<EarlierWritePrompt> self, EarlierWriteBlocked blocked)
{
    if (!self || self->m_shown)
        co_return false;
    self->m_message = confirmationMessage(blocked);
    self->m_shown = true;
    auto pending = std::make_shared<Pending>();
    self->m_pending = pending;
    emit self->shownChanged();
    // Named before the await: a temporary built inside a co_await expression is freed twice
    // by this compiler.
    Answer answer { std::move(pending) };
    const bool giveUp = co_await answer;
    co_return giveUp;
}

void EarlierWritePrompt::answer(bool giveUp)
{
    if (!m_shown)
        return;
    // The state is cleared before the signals and the resume, so a write that asks again from
    // there finds the prompt free. The local pointer keeps the Pending alive meanwhile.
    m_shown = false;
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    emit shownChanged();
    emit answered(giveUp);
    if (pending) {
        // Set before resuming, since await_resume() reads it at once.
        pending->giveUp = giveUp;
        if (pending->waiting)
            pending->waiting.resume();
    }
}

void EarlierWritePrompt::giveUp()
{
    answer(true);
}

void EarlierWritePrompt::keep()
{
    answer(false);
}

void EarlierWritePrompt::tell(const QString& text)
{
    m_notice = m_notice.isEmpty() ? text : m_notice + QStringLiteral("\n\n") + text;
    emit noticeChanged();
}

void EarlierWritePrompt::clearNotice()
{
    if (m_notice.isEmpty())
        return;
    m_notice.clear();
    emit noticeChanged();
}

} // namespace wl
