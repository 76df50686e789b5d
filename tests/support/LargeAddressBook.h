// Test data: a RestoreAddresBook reply of many contacts (48 000 make some MiB).
#pragma once

#include <QByteArray>

inline QByteArray LargeRestoreReply(int contacts)
{
    QByteArray body = R"({"ret":0,"c":[)";
    for (int i = 0; i < contacts; ++i)
        body += (i ? "," : "") + QByteArray(R"({"p":"139)") + QByteArray::number(10000000 + i)
            + R"(","n":"\u8054\u7cfb\u4eba)" + QByteArray::number(i) + R"("})";
    body += "]}";
    return body;
}
