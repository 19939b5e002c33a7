#pragma once

#include <QtGlobal>

namespace wl::tripdatatype {

// The datatype byte that follows a record's value length.
inline constexpr quint8 byte = 0x01;
inline constexpr quint8 cardinal = 0x03;
inline constexpr quint8 single = 0x04;
inline constexpr quint8 boolean = 0x07;
inline constexpr quint8 cardinalArray = 0x08;
inline constexpr quint8 prefix = 0x0A;
inline constexpr quint8 udbHandle = 0x0B;
inline constexpr quint8 mapType = 0x0C;
inline constexpr quint8 string = 0x0E;
inline constexpr quint8 list = 0x80;

// Every record at every level begins with this byte.
inline constexpr quint8 recordInitiator = 0x09;

} // namespace wl::tripdatatype
