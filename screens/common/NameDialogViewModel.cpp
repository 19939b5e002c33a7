/*
 * Takes a typed name from the opening of the dialog to the end of its creation. create() closes
 * the dialog, trims and checks the name, then hands it to the coroutine runCreate, which awaits
 * the area's operation and turns a thrown exception into the error message. The setters signal
 * only a real change of value.
 */
#include "screens/common/NameDialogViewModel.h"

#include "platform/SafePath.h"

#include <QPointer>

#include <exception>

namespace wl {

NameDialogViewModel::NameDialogViewModel(QObject* parent)
    : QObject(parent)
{
}

void NameDialogViewModel::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void NameDialogViewModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void NameDialogViewModel::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void NameDialogViewModel::present()
{
    setName(QString());
    setShown(true);
}

void NameDialogViewModel::cancel()
{
    setName(QString());
    setShown(false);
}

void NameDialogViewModel::dismiss()
{
    setShown(false);
}

// With a space, a tab, "Alps" and a space, first stops at 2 and last at 6, which leaves the four
// letters. In a wholly blank name first meets last and the result is empty.
QString NameDialogViewModel::trimmedName(const QString& typed)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = typed.size();
    while (first < last && blank(typed.at(first)))
        ++first;
    while (last > first && blank(typed.at(last - 1)))
        --last;
    return typed.mid(first, last - first);
}

QString NameDialogViewModel::refusal(const QString& trimmed)
{
    if (safeComponent(trimmed) == trimmed)
        return {};
    return QStringLiteral("\"") + trimmed
        + QStringLiteral("\" cannot be used as a name. A name must not contain \"/\" or \"\\\" and must not be "
                         "\".\" or \"..\".");
}

void NameDialogViewModel::create()
{
    setShown(false);
    const QString trimmed = trimmedName(m_name);
    if (trimmed.isEmpty())
        return;
    // A refusal set by the area replaces the built-in check entirely; its nullopt means the name
    // is accepted.
    if (const QString refused = m_refusal ? m_refusal(trimmed).value_or(QString()) : refusal(trimmed);
        !refused.isEmpty()) {
        setErrorMessage(refused);
        emit creationFinished(false);
        return;
    }
    if (!m_create)
        return;
    // Emptied before the start, so that the same failure twice in a row is signalled again.
    setErrorMessage(QString());
    runCreate(QPointer<NameDialogViewModel>(this), m_create, trimmed);
}

QCoro::Task<> NameDialogViewModel::runCreate(
    QPointer<NameDialogViewModel> self, CreateOperation operation, QString name)
{
    self->m_creating = true;
    emit self->isCreatingChanged();
    QString failure;
    try {
        co_await operation(name);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        if (failure.isEmpty())
            failure = QStringLiteral("\"") + name + QStringLiteral("\" could not be created.");
    } catch (...) {
        failure = QStringLiteral("\"") + name + QStringLiteral("\" could not be created.");
    }
    // The dialog may be destroyed while the operation runs; the pointer is then null and no member
    // may be touched.
    if (!self)
        co_return;
    self->m_creating = false;
    emit self->isCreatingChanged();
    self->setErrorMessage(failure);
    emit self->creationFinished(failure.isEmpty());
}

} // namespace wl
