#pragma once

#include <QByteArray>
#include <QString>

namespace platform::ansi {

// Windows-1252, the single-byte code page the mobile protocol and the product's encoded
// texts use. A character the code page lacks becomes "?".
QByteArray Encode(const QString& text);
// The same for a text given in UTF-8: Encode(QString::fromUtf8(utf8)), and for a text all in
// ASCII the bytes themselves, shared rather than copied.
QByteArray EncodeUtf8(const QByteArray& utf8);
QString Decode(const QByteArray& bytes);

// The code of one character (0-255), or -1 when the code page lacks it.
int CodeOf(QChar c);
// Where the first character of `text` lies that the code page lacks (and Encode would make "?"),
// or -1 when it holds every one. A character outside the basic plane lies at its first half.
qsizetype FirstLacking(QStringView text);
QChar CharOf(int code);

}  // namespace platform::ansi
