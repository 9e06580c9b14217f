/*
 * Turns byte counts into size texts with a unit picked by bounds, and groups digit strings by
 * thousands.
 */
#include "compilation/SizeText.h"

#include <QLocale>

QString formatSizeText(qint64 bytes, const QString &systemDecimalSeparator)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);

    struct Unit {
        qint64 below;
        double divisor;
        const char *name;
    };
    // Each unit applies below its bound; 2^40 bytes and up use TB. Example: 1536 bytes is below
    // 2^20, so 1536/1024 = 1.5, "1.500" and "1.5 KB".
    static const Unit units[] = {
        {Q_INT64_C(1) << 20, 1024.0, "KB"},
        {Q_INT64_C(1) << 30, 1048576.0, "MB"},
        {Q_INT64_C(1) << 40, 1073741824.0, "GB"},
    };
    double divisor = 1099511627776.0;
    const char *unit = "TB";
    for (const Unit &candidate : units) {
        if (bytes < candidate.below) {
            divisor = candidate.divisor;
            unit = candidate.name;
            break;
        }
    }

    QString number = QString::number(static_cast<double>(bytes) / divisor, 'f', 3);
    // At most three zeros are removed, which are the three decimals from 'f', 3, so zeros before
    // the point stay: "1024.000" becomes "1024.".
    for (int i = 0; i < 3 && number.endsWith(QLatin1Char('0')); ++i)
        number.chop(1);
    if (!systemDecimalSeparator.isEmpty() && number.endsWith(systemDecimalSeparator))
        number.chop(systemDecimalSeparator.size());
    else if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number + QLatin1Char(' ') + QLatin1String(unit);
}

QString formatSizeText(qint64 bytes)
{
    return formatSizeText(bytes, QLocale::system().decimalPoint());
}

QString groupThousands(const QString &digits, const QString &separator)
{
    QString result;
    int inGroup = 0;
    // Works from the right. For "1234567", a separator is placed after every third digit, giving
    // "1,234,567"; the i > 0 check keeps "123456" from getting a leading separator.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        result.prepend(digits.at(i));
        if (++inGroup == 3 && i > 0) {
            result.prepend(separator);
            inGroup = 0;
        }
    }
    return result;
}
