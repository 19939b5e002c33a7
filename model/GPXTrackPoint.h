#pragma once

#include "model/Coordinate.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace wl {

// One trkpt of a track opened for import. A large file holds hundreds of thousands of
// them, so each optional member keeps its "absent" in a state its value has to spare
// instead of beside it: the point takes 40 bytes, where std::optional members would take 80.
// The members read like std::optional (test, *, ->, value_or, has_value, reset) and turn
// into one where one is wanted.
struct GPXTrackPoint {
    // Metres. A value that is not a number counts as absent: no reader keeps one, and no
    // writer could write it.
    class Elevation {
    public:
        Elevation() = default;
        Elevation(std::nullopt_t) { }
        Elevation(double metres)
            : m_metres(metres)
        {
        }
        Elevation(const std::optional<double>& metres)
            : m_metres(metres.value_or(absent))
        {
        }

        bool has_value() const { return !std::isnan(m_metres); }
        explicit operator bool() const { return has_value(); }
        const double& operator*() const { return m_metres; }
        double value_or(double fallback) const { return has_value() ? m_metres : fallback; }
        void reset() { m_metres = absent; }
        operator std::optional<double>() const { return has_value() ? std::optional<double>(m_metres) : std::nullopt; }

        friend bool operator==(const Elevation& a, const Elevation& b)
        {
            return a.has_value() == b.has_value() && (!a.has_value() || a.m_metres == b.m_metres);
        }
        friend bool operator==(const Elevation& a, std::nullopt_t) { return !a.has_value(); }
        friend bool operator==(const Elevation& a, double metres) { return a.has_value() && a.m_metres == metres; }
        friend bool operator==(const Elevation& a, const std::optional<double>& b) { return a == Elevation(b); }

    private:
        static constexpr double absent = std::numeric_limits<double>::quiet_NaN();
        double m_metres = absent;
    };

    // The null QDateTime counts as absent: no reader keeps one.
    class Time {
    public:
        Time() = default;
        Time(std::nullopt_t) { }
        Time(QDateTime time)
            : m_time(std::move(time))
        {
        }
        Time(const std::optional<QDateTime>& time)
            : m_time(time.value_or(QDateTime()))
        {
        }

        bool has_value() const { return !m_time.isNull(); }
        explicit operator bool() const { return has_value(); }
        const QDateTime& operator*() const { return m_time; }
        const QDateTime* operator->() const { return &m_time; }
        QDateTime value_or(const QDateTime& fallback) const { return has_value() ? m_time : fallback; }
        void reset() { m_time = QDateTime(); }
        operator std::optional<QDateTime>() const
        {
            return has_value() ? std::optional<QDateTime>(m_time) : std::nullopt;
        }

        friend bool operator==(const Time& a, const Time& b) { return a.m_time == b.m_time; }
        friend bool operator==(const Time& a, std::nullopt_t) { return !a.has_value(); }
        friend bool operator==(const Time& a, const QDateTime& time) { return a.has_value() && a.m_time == time; }
        friend bool operator==(const Time& a, const std::optional<QDateTime>& b)
        {
            return b ? a == *b : !a.has_value();
        }

    private:
        QDateTime m_time;
    };

    // Kept XML, present on few points: held apart and shared between copies, so an absent
    // one costs one pointer.
    class ExtraXML {
    public:
        ExtraXML() = default;
        ExtraXML(std::nullopt_t) { }
        ExtraXML(const QString& xml)
            : m_xml(new Held { {}, xml })
        {
        }
        ExtraXML(const std::optional<QString>& xml)
            : m_xml(xml ? new Held { {}, *xml } : nullptr)
        {
        }

        bool has_value() const { return m_xml; }
        explicit operator bool() const { return has_value(); }
        const QString& operator*() const { return m_xml->xml; }
        const QString* operator->() const { return &m_xml->xml; }
        QString value_or(const QString& fallback) const { return m_xml ? m_xml->xml : fallback; }
        void reset() { m_xml.reset(); }
        operator std::optional<QString>() const { return m_xml ? std::optional<QString>(m_xml->xml) : std::nullopt; }

        friend bool operator==(const ExtraXML& a, const ExtraXML& b)
        {
            return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
        }
        friend bool operator==(const ExtraXML& a, std::nullopt_t) { return !a.has_value(); }
        friend bool operator==(const ExtraXML& a, const QString& xml) { return a.has_value() && *a == xml; }
        friend bool operator==(const ExtraXML& a, const std::optional<QString>& b)
        {
            return b ? a == *b : !a.has_value();
        }

    private:
        struct Held : QSharedData {
            QString xml;
        };
        QExplicitlySharedDataPointer<const Held> m_xml;
    };

    Coordinate coordinate {};
    Elevation elevation {};
    Time time {};
    ExtraXML extraFieldsXML {};
};

} // namespace wl

// Every member moves by its bytes (Qt declares its times and shared pointers so), so a growing list
// of hundreds of thousands of points is reallocated in place instead of being moved point
// by point into fresh memory.
Q_DECLARE_TYPEINFO(wl::GPXTrackPoint, Q_RELOCATABLE_TYPE);
