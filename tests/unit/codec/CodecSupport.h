#pragma once
// Annotated hex for packet tables and a recorder that turns every event of a parser into one
// line of text, so that whole event sequences can be compared.

#include "mqtt/uMQTT.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace CodecTest {

// "10 0F 0006 4D5149736470  # comment" -> bytes. Blanks and "|" separate nothing; text from
// "#" to the end of a line is a comment.
QByteArray xHexF(const char* pHex);
// Bytes as "10 0F 00 06 ...".
QString sHexF(const QByteArray& x);

struct TRecorder
{
    // With fHeaders, OnHeader is recorded too.
    explicit TRecorder(TMQTTParser& xParser, bool fHeaders = false);
    QStringList Events;
    QList<QByteArray> Sent;
};

} // namespace CodecTest
