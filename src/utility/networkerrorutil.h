#pragma once

#include <QString>

// Names and short user texts of the network reply error codes (QNetworkReply::NetworkError).
class NetworkErrorUtil
{
public:
    // The enumerator name for a defined code from 1 to 499; empty for any other code, 0 included.
    static QString errorName(int code);
    // A short Chinese text for the commonest connection failures, else errorName(code).
    static QString errorText(int code);
};
