/*
 * Pairs a state kind with the data that belongs to it. The constructor is private, so new states
 * come from the named factories, which keep the pairing right: importing(writingGPX) has that
 * phase and an empty message, error("x") has the message and no phase, and idle() has neither.
 */
#pragma once

#include "model/ImportProgress.h"

#include <QString>

#include <optional>

namespace wl {

// The state of the single-sheet import model.
class ImportState {
public:
    enum class Kind {
        idle,
        selectingFile,
        parsing,
        validating,
        previewReady,
        configuring,
        importing,
        success,
        partialSuccess,
        error,
    };

    static ImportState idle() { return ImportState(Kind::idle); }
    static ImportState selectingFile() { return ImportState(Kind::selectingFile); }
    static ImportState parsing() { return ImportState(Kind::parsing); }
    static ImportState validating() { return ImportState(Kind::validating); }
    static ImportState previewReady() { return ImportState(Kind::previewReady); }
    static ImportState configuring() { return ImportState(Kind::configuring); }
    static ImportState importing(ImportProgress::Phase phase) { return ImportState(Kind::importing, phase); }
    static ImportState success() { return ImportState(Kind::success); }
    static ImportState partialSuccess(QString message)
    {
        // The empty braces leave the phase unset, so phase() must be tested before it is read.
        return ImportState(Kind::partialSuccess, {}, std::move(message));
    }
    static ImportState error(QString message) { return ImportState(Kind::error, {}, std::move(message)); }

    Kind kind() const { return m_kind; }
    // The running phase (importing only).
    std::optional<ImportProgress::Phase> phase() const { return m_phase; }
    // The message of partialSuccess and error.
    const QString& message() const { return m_message; }

    // Compares phase and message too: importing states with different phases are unequal, so a
    // change of phase counts as a new state. Compare kind() to ignore them.
    friend bool operator==(const ImportState&, const ImportState&) = default;

private:
    explicit ImportState(Kind kind, std::optional<ImportProgress::Phase> phase = {}, QString message = {})
        : m_kind(kind)
        , m_phase(phase)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    std::optional<ImportProgress::Phase> m_phase;
    QString m_message;
};

} // namespace wl
