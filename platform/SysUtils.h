#pragma once
// The general exception class of the program and its error classes for a text that is no
// number, a value out of range and a list index out of bounds. Every error the program
// raises derives from Exception; its message is the text shown and logged.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString& sMessage) : sMessage_(sMessage), sUtf8_(sMessage.toUtf8()) {}
    ~Exception() override = default;

    const QString& Message() const noexcept { return sMessage_; }
    const char* what() const noexcept override { return sUtf8_.constData(); }

private:
    QString sMessage_;
    QByteArray sUtf8_;
};

// A text that is no number, a format pattern that does not fit its arguments.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A value outside the range a routine can handle (for example a character a keyboard
// layout cannot type).
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception
{
public:
    using Exception::Exception;
};
