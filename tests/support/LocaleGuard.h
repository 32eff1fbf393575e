#pragma once
// Sets the process' default locale for one test and restores the previous one afterwards, so
// that no test depends on the machine's locale or leaks its own.

#include <QLocale>

class TLocaleGuard
{
public:
    explicit TLocaleGuard(const QLocale& xLocale) : xSaved_(QLocale()) { QLocale::setDefault(xLocale); }
    ~TLocaleGuard() { QLocale::setDefault(xSaved_); }
    TLocaleGuard(const TLocaleGuard&) = delete;
    TLocaleGuard& operator=(const TLocaleGuard&) = delete;

private:
    QLocale xSaved_;
};

inline QLocale xGermanLocaleF()
{
    return QLocale(QLocale::German, QLocale::Germany);
}
