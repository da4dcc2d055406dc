#pragma once

#include <QByteArray>

// A line of the journal older versions kept: the CRC-32 of the JSON in eight
// hexadecimal digits, a blank, the JSON, a line feed.
inline QByteArray oldJournalLine(const QByteArray& json)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : json) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return QByteArray::number(~crc, 16).rightJustified(8, '0') + ' ' + json + '\n';
}
