/*
 * Helpers for the engine: comparing codes in comma-separated lists, treating 1899-12-30 or an
 * invalid date as no date, strictly reading the date the app sends, and turning QVariant values
 * into date-times or text. Bad input raises platform::RuntimeError with a type-mismatch or
 * invalid-use-of-null code. The last two helpers quote a stored code list for SQL and join failure
 * lines with CRLF.
 */
#include "EngineSupport.h"

#include "database/Value.h"
#include "settings/GeneralFunction.h"

#include <QRegularExpression>
#include <QStringList>

namespace engine {

// A blank code is in no list. Each entry loses only its spaces and is compared without regard to
// case, so " ab " is found in "x, AB".
bool IsCodeInList(const QString& code, const QString& list)
{
    const QString wanted = TrimBlanks(code);
    if (wanted.isEmpty())
        return false;
    const QStringList entries = list.split(QLatin1Char(','));
    for (const QString& entry : entries)
        if (TrimBlanks(entry).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QDate EmptyDate()
{
    return QDate(1899, 12, 30);
}

bool IsEmptyDate(const QDate& date)
{
    return !date.isValid() || date == EmptyDate();
}

// The time part is checked but then dropped, and only the date is returned. A day that does not
// exist, such as month 13, passes the pattern but throws at the validity check.
QDate RequestDate(const QString& text)
{
    // Only the form the app sends, a time with or without its seconds: a date text of another
    // form (month first, say) is never guessed at.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2})?)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        throw platform::RuntimeError(platform::err::TypeMismatch, QStringLiteral("Type mismatch"));
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // Position 11 skips the space or 'T'. Five characters are read as HH:mm, and eight as
    // HH:mm:ss.
    const QString timeText = t.mid(11);
    const QTime time = t.size() <= 10 ? QTime(0, 0)
                                      : QTime::fromString(timeText, timeText.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        throw platform::RuntimeError(platform::err::TypeMismatch, QStringLiteral("Type mismatch"));
    return date;
}

// An invalid or null value throws. A QDate becomes the start of that day, and any other type is
// parsed from its text.
QDateTime VariantDateTime(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw platform::RuntimeError(platform::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return value.toDate().startOfDay();
    default: {
        bool ok = false;
        const QDateTime parsed = platform::db::convert::ParseDateTime(value.toString(), &ok);
        if (!ok)
            throw platform::RuntimeError(platform::err::TypeMismatch, QStringLiteral("Type mismatch"));
        return parsed;
    }
    }
}

QString VariantText(const QVariant& value)
{
    if (!value.isValid())
        throw platform::RuntimeError(platform::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    switch (value.typeId()) {
    // Only an invalid variant throws here. Booleans become True or False, and a date-time at
    // midnight prints as its date alone.
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return platform::db::convert::NumberText(value.toDouble());
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default: return value.toString();
    }
}

// Unlike QString::trimmed, this removes only space characters, so tabs and line breaks stay.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString QuotedList(const QString& stored)
{
    if (TrimBlanks(stored).isEmpty())
        return QString();
    // Each code is trimmed on its own: "01, 02" limits the user to the branches 01 and 02.
    QStringList quoted;
    // An empty entry, as in "01,,02", becomes ''.
    for (const QString& code : stored.split(QLatin1Char(',')))
        quoted << QLatin1Char('\'') + GeneralFunction::QuoteSQL(TrimBlanks(code)) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

// The pending error, when given, adds a third CRLF-separated line.
QString FailureText(const QString& failureLine, const QString& errorText, const platform::RuntimeError* pending)
{
    QString text = failureLine + CRLF + errorText;
    if (pending)
        text += CRLF + QStringLiteral("Error ") + ErrorLine(*pending);
    return text;
}

}  // namespace engine
