#pragma once
// An RFC 4180 reader for the tests, so that a CSV file is read as a spreadsheet would, not as
// its writer thinks: records of fields, "" inside quotes for a quote, CRLF between records.
// A file that ends inside quotes or in a part of a record fails the running test.

#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>

namespace TestSupport {

inline QList<QStringList> CsvRecordsF(const QString& sText)
{
    QList<QStringList> Records;
    QStringList Fields;
    QString sField;
    bool fQuoted = false;
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText.at(i);
        if (fQuoted) {
            if (c == u'"' && i + 1 < sText.size() && sText.at(i + 1) == u'"') {
                sField += u'"';
                ++i;
            } else if (c == u'"') {
                fQuoted = false;
            } else {
                sField += c;
            }
        } else if (c == u'"') {
            fQuoted = true;
        } else if (c == u',') {
            Fields << std::exchange(sField, {});
        } else if (c == u'\r' && i + 1 < sText.size() && sText.at(i + 1) == u'\n') {
            Fields << std::exchange(sField, {});
            Records << std::exchange(Fields, {});
            ++i;
        } else {
            sField += c;
        }
    }
    EXPECT_FALSE(fQuoted) << "an open quote at the end";
    EXPECT_TRUE(sField.isEmpty() && Fields.isEmpty()) << "a part of a line at the end";
    return Records;
}

} // namespace TestSupport
