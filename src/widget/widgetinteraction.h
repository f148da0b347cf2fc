#pragma once

#include <QWidget>

class WidgetWhiteBoard;

// The tool strip of a class page: the row of square buttons with which a member works on the
// whiteboard. The class page and the board keep the buttons' states in step through these
// operations. The strip is placed by its class page's layout; the parent given to the constructor
// only serves to find that page and its board.
class WidgetInteraction : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetInteraction(QWidget* parent = nullptr);

    // The mark for unread chat messages.
    virtual void setMessageWarn(bool on) = 0;

public slots:
    virtual void slot_setClickedTextBtn(bool bChecked) = 0;
    virtual void slot_setClickedPenBtn(bool bChecked) = 0;
    virtual void slot_setClickedChatBnt(bool bChecked) = 0;
    virtual void slot_setEnablePenBtn(bool bEnable) = 0;
    virtual void slot_setEnableTextBtn(bool bEnable) = 0;
    virtual void slot_setColorBtnImg(int idx) = 0;

protected:
    // The class page when `parent` is one ("ClassWidget" or a class derived from it), else null.
    static QWidget* classPageOf(QWidget* parent);
    // The class page's whiteboard; null when the page has not made it yet.
    static WidgetWhiteBoard* boardOf(QWidget* classPage);
    // The style of the colour button for a palette index; empty for an index out of range.
    static QString colorButtonStyle(int idx, bool teacher);
};
