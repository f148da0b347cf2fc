/*
 * Turns a mouse drag into a selection and converts between the selection and the taller frame of
 * the tool around it; the two conversions undo each other.
 */
#include "utility/widget/screencapturegeometry.h"

#include <QtGlobal>

namespace ScreenCaptureGeometry {

QRect selection(const QPoint& pressPoint, const QPoint& currentPoint)
{
    // A drag from (50,80) back to (10,20) gives left 10, top 20, width 40, height 60.
    const int left = qMin(pressPoint.x(), currentPoint.x());
    const int top = qMin(pressPoint.y(), currentPoint.y());
    const int width = qAbs(pressPoint.x() - currentPoint.x());
    const int height = qAbs(pressPoint.y() - currentPoint.y());
    return QRect(left, top, width, height);
}

QRect toolGeometry(const QRect& selection)
{
    return QRect(selection.left(), selection.top() - kToolTop, selection.width(),
        selection.height() + kToolTop + kToolBottom);
}

QRect selectionUnderTool(const QPoint& toolTopLeft, const QPoint& toolBottomRight)
{
    // A selection with top 100 and height 50 has a tool from 80 to 174; 80 + 20 and 174 - 25 give
    // back 100 to 149, again 50 rows.
    return QRect(QPoint(toolTopLeft.x(), toolTopLeft.y() + kToolTop),
        QPoint(toolBottomRight.x(), toolBottomRight.y() - kToolBottom));
}

} // namespace ScreenCaptureGeometry
