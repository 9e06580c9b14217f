#pragma once

#include <QString>

// Size texts of the compilation view and the totals line.

// "1000 bytes", "1 KB", "1.5 KB", "1023.999 KB", "5 GB": at most three
// decimals, trailing zeros and a trailing decimal point removed. The number
// always uses "."; `systemDecimalSeparator` is the locale's separator, which
// is also removed when it ends the text.
QString formatSizeText(qint64 bytes, const QString &systemDecimalSeparator);
// The same with the system locale's decimal separator.
QString formatSizeText(qint64 bytes);

// "1234567" with "," -> "1,234,567".
QString groupThousands(const QString &digits, const QString &separator);
