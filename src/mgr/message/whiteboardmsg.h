#pragma once

#include "mgr/message/messageentity.h"
#include "mgr/message/payloadcodec.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

// Payloads of the whiteboard messages (300, 301, 303, 304, 305, 411; 412 carries EmptyData).
// Pages travel 1-based, except UnDrawData::page (the 0-based index as decimal text). Points and
// rectangle corners are packed into ints and colours into a double; see biz/whiteboard/wbpacking.h.

// One pen stroke (or a piece of a long one) as it travels in `objectdetail`.
struct DrawObjectElement
{
    int page = 0;
    int type = 0; // 1 = pen stroke
    int size = 0; // pen width in pixels
    double color = 0.0;
    QVector<int> ptArray;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("page", self.page);
        visit("type", self.type);
        visit("size", self.size);
        visit("color", self.color);
        visit("ptArray", self.ptArray);
    }
};

struct DrawObjectDetail
{
    int version = 0; // 1 when sent
    DrawObjectElement element;

    // For fromJson(text, detail) of utility/jsonutil.h.
    void readJson(const QJsonObject& object);

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("version", self.version);
        visit("element", self.element);
    }
};

// 300.
struct DrawUnitData
{
    int objecttype = 0;
    int atPage = 0;
    QString classid;
    QString mtlid;
    QString objectdetail; // compact JSON text of a DrawObjectDetail

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("objecttype", self.objecttype);
        visit("atPage", self.atPage);
        visit("classid", self.classid);
        visit("mtlid", self.mtlid);
        visit("objectdetail", self.objectdetail);
    }
};

// 301.
struct TurnToPageData
{
    QString classid;
    QString mtlid;
    int prePage = 0;
    int toPage = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("mtlid", self.mtlid);
        visit("prePage", self.prePage);
        visit("toPage", self.toPage);
    }
};

// 303. `rect` is always sent empty and ignored on receipt.
struct ErasureData
{
    QString classid;
    QString mtlid;
    int toPage = 0;
    QVector<int> rect;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("mtlid", self.mtlid);
        visit("toPage", self.toPage);
        visit("rect", self.rect);
    }
};

// 304.
struct WBTextData
{
    QString classid;
    int page = 0;
    double color = 0.0;
    QVector<int> rect; // packed top-left, then packed bottom-right
    QString fontName;
    int fontSize = 0; // in 1/10000 of the page image height
    QString text;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("page", self.page);
        visit("color", self.color);
        visit("rect", self.rect);
        visit("fontName", self.fontName);
        visit("fontSize", self.fontSize);
        visit("text", self.text);
    }
};

// 305.
struct UnDrawData
{
    QString classid;
    QString page;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("page", self.page);
    }
};

// 411.
struct CountDownData
{
    QString classid;
    int seconds = 0;

    template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
    {
        visit("classid", self.classid);
        visit("seconds", self.seconds);
    }
};

PAYLOAD_CODEC_DECLARE(DrawObjectElement)
PAYLOAD_CODEC_DECLARE(DrawObjectDetail)
PAYLOAD_CODEC_DECLARE(DrawUnitData)
PAYLOAD_CODEC_DECLARE(TurnToPageData)
PAYLOAD_CODEC_DECLARE(ErasureData)
PAYLOAD_CODEC_DECLARE(WBTextData)
PAYLOAD_CODEC_DECLARE(UnDrawData)
PAYLOAD_CODEC_DECLARE(CountDownData)

// The compact text that goes into DrawUnitData::objectdetail.
QString toJsonString(const DrawObjectDetail& detail);

Q_DECLARE_METATYPE(DrawUnitData)
Q_DECLARE_METATYPE(TurnToPageData)
Q_DECLARE_METATYPE(ErasureData)
Q_DECLARE_METATYPE(WBTextData)
Q_DECLARE_METATYPE(UnDrawData)
Q_DECLARE_METATYPE(CountDownData)
