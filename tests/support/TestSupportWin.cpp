// The helpers of TestSupport.h as Windows answers them.

#include "tests/support/TestSupport.h"

namespace TestSupport {

QByteArray SystemLinesF(const QByteArray& sText)
{
    QByteArray s = sText;
    return s.replace("\n", "\r\n");
}

} // namespace TestSupport
