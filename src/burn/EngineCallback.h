#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The function the engine calls with progress and with names to rewrite.
void engineCallback(int reason, void *context, void *special1, void *special2);

namespace enginecallback {

// Progress percentages of reasons 12 (64-bit total, done) and 36 (32-bit
// done, total); 0 when the total is 0.
int percent64(qint64 total, qint64 done);
int percent32(qint32 done, qint32 total);

// An 8-bit name made unique with a running number: "LONGFILENAME.TXT;1"
// with counter 1 gives "LONGFIL1.TXT;1".
QByteArray renamed8Bit(QByteArray name, int counter);
// A 16-bit name made unique with the time: "photo.jpg" gives
// "photo_Mon_Dec_14_15_33_51_2026_.jpg".
QString renamed16Bit(QString name, const QDateTime &localTime);

} // namespace enginecallback
