#pragma once

#include <QString>

#include <limits>

/// How sound files spell 8-bit text.
enum class TextEncoding { utf8, macRoman };

/// Too long a text is cut between two characters. What the encoding lacks becomes "?".
QByteArray encodeText(const QString& text, TextEncoding encoding = TextEncoding::utf8,
                      qsizetype maximumBytes = std::numeric_limits<qsizetype>::max());

/// Bytes that are not the UTF-8 they should be are read as Mac Roman, which older files use.
QString decodeText(QByteArrayView bytes, TextEncoding encoding = TextEncoding::utf8);
