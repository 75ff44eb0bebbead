/*
 * Implements the conversions of a Value, which holds a type tag, its data in a QVariant and a flag
 * set when text is kept as raw UTF-8 bytes. Each To* method switches on the tag and uses the
 * helpers in `convert`. Numbers and dates map onto each other as days counted from EmptyDate, with
 * the time of day as a fraction. True maps to -1. Null raises InvalidUseOfNull, and data that
 * cannot be converted raises TypeMismatch.
 */
#include "Value.h"

#include "DatabaseError.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace platform::db {

namespace convert {

// Trims the text, then accepts "True" or "False" in any case, or else any number, where only zero
// is false: " 0.0 " gives false and "2" gives true. Anything else raises TypeMismatch.
bool TextToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0.0;
    throw RuntimeError(err::TypeMismatch, QStringLiteral("Type mismatch"));
}

// Gives up to 15 significant digits. When %g still picks an exponent for a magnitude in [1e-4,
// 1e15), the value is written in fixed notation with trailing zeros and any bare point cut off, so
// "0.100000000000000" becomes "0.1".
QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    if (text.contains(QLatin1Char('e')) && std::fabs(value) < 1e15 && std::fabs(value) >= 1e-4) {
        std::snprintf(buffer, sizeof buffer, "%.15f", value);
        text = QString::fromLatin1(buffer);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Negative zero prints as "-0" and is shown as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString DateTimeText(const QDateTime& value)
{
    // Every request-log row binds two of these: written out directly, not through the locale's
    // formatter, which costs several times more.
    const QDate date = value.date();
    const QTime time = value.time();
    // Dates that are invalid or outside years 1 to 9999 go through Qt's formatter, since the
    // fixed-width pattern only fits four-digit years. Within that range the output is always 19
    // characters, which fits the buffer.
    if (!value.isValid() || date.year() < 1 || date.year() > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    char text[24];
    const int size = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                   time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text, size);
}

QDateTime EmptyDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime ParseDateTime(const QString& text, bool* ok)
{
    // Tried in order after trimming, and the first format that parses wins. If none parses, *ok is
    // false and an invalid QDateTime is returned.
    static const char* const formats[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
        "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy", "M/d/yyyy H:mm:ss", "M/d/yyyy",
    };
    const QString t = text.trimmed();
    for (const char* format : formats) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) {
            if (ok)
                *ok = true;
            return dt;
        }
    }
    if (ok)
        *ok = false;
    return {};
}

}  // namespace convert

namespace {
[[noreturn]] void NullError()
{
    throw RuntimeError(err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
}
[[noreturn]] void Mismatch()
{
    throw RuntimeError(err::TypeMismatch, QStringLiteral("Type mismatch"));
}
}  // namespace

// Stores the bytes undecoded. m_utf8 makes Text() and ToVariant() decode them only when they are
// asked for.
Value Value::FromUtf8(const QByteArray& utf8)
{
    Value value;
    value.m_type = ValueType::Text;
    value.m_data = QVariant(utf8);
    value.m_utf8 = true;
    return value;
}

QString Value::Text() const
{
    return m_utf8 ? QString::fromUtf8(*Utf8()) : m_data.toString();
}

QString Value::ToText() const
{
    switch (m_type) {
    case ValueType::Null: NullError();
    case ValueType::Boolean: return m_data.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueType::Integer: return QString::number(m_data.toLongLong());
    case ValueType::Decimal: return convert::NumberText(m_data.toDouble());
    case ValueType::Text: return Text();
    case ValueType::DateTime: {
        const QDateTime dt = m_data.toDateTime();
        // A date at exactly midnight prints as the date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : convert::DateTimeText(dt);
    }
    }
    return {};
}

bool Value::ToBool() const
{
    switch (m_type) {
    case ValueType::Null: NullError();
    case ValueType::Boolean: return m_data.toBool();
    case ValueType::Integer: return m_data.toLongLong() != 0;
    case ValueType::Decimal: return m_data.toDouble() != 0.0;
    case ValueType::Text: return convert::TextToBool(Text());
    case ValueType::DateTime: return convert::EmptyDate().daysTo(m_data.toDateTime()) != 0;
    }
    return false;
}

double Value::ToDouble() const
{
    switch (m_type) {
    case ValueType::Null: NullError();
    // True converts to -1, not 1.
    case ValueType::Boolean: return m_data.toBool() ? -1.0 : 0.0;
    case ValueType::Integer: return static_cast<double>(m_data.toLongLong());
    case ValueType::Decimal: return m_data.toDouble();
    case ValueType::Text: {
        bool ok = false;
        const double d = Text().trimmed().toDouble(&ok);
        if (!ok)
            Mismatch();
        return d;
    }
    case ValueType::DateTime: {
        const QDateTime dt = m_data.toDateTime();
        // Whole days plus the fraction of the day, so two days after EmptyDate at 06:00 gives
        // 2.25.
        return static_cast<double>(convert::EmptyDate().daysTo(dt)) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    }
    return 0.0;
}

qint64 Value::ToInteger() const
{
    if (m_type == ValueType::Integer)
        return m_data.toLongLong();
    const double d = ToDouble();
    return static_cast<qint64>(std::nearbyint(d));
}

QDateTime Value::ToDateTime() const
{
    switch (m_type) {
    case ValueType::Null: NullError();
    case ValueType::DateTime: return m_data.toDateTime();
    case ValueType::Text: {
        bool ok = false;
        QDateTime dt = convert::ParseDateTime(Text(), &ok);
        if (!ok)
            Mismatch();
        return dt;
    }
    case ValueType::Integer:
    case ValueType::Decimal: {
        const double d = ToDouble();
        // Uses floor so that a negative fraction stays within its day. For example, -0.25 gives
        // day -1 plus 0.75 of a day, which is 18:00 on the day before EmptyDate.
        const double days = std::floor(d);
        return convert::EmptyDate().addDays(static_cast<qint64>(days))
            .addMSecs(static_cast<qint64>(std::llround((d - days) * 86400000.0)));
    }
    case ValueType::Boolean: Mismatch();
    }
    return {};
}

QVariant Value::ToVariant() const
{
    if (m_type == ValueType::Null)
        return QVariant();
    // UTF-8 text is handed out as a QString, never as the stored bytes.
    return m_utf8 ? QVariant(Text()) : m_data;
}

// Null and invalid variants become Null. A QDate becomes the start of that day, and any type not
// listed is taken as its string form.
Value Value::FromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
        return Value(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QDate: return Value(v.toDate().startOfDay());
    default: return Value(v.toString());
    }
}

}  // namespace platform::db
