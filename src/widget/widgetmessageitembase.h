#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class NetworkImageReplyHolder;

// The common parts of a chat row: the avatar, the time stamp, the text bubble sized to its text and
// the picture thumbnail with its download and its enlarged view (a double click on the thumbnail).
// Texts and names are always shown as plain text.
class WidgetMessageItemBase : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetMessageItemBase(QWidget* parent = nullptr);
    ~WidgetMessageItemBase() override;

    // Shows the avatar at url on label: an http(s) address is downloaded into the image cache, one
    // of the program's own pictures is shown at once; an empty or refused address leaves the label's
    // default avatar.
    void setHead(const QString& url, QLabel* label);
    // The thumbnail of a picture at a web address: label becomes 80 x 88 and the row 120 high; the
    // picture is downloaded (within http/max_image_bytes) and shown centre-cropped, decoded off
    // the GUI thread at the thumbnail's size; a picture over ImageUtil::kMaxImagePixels is never
    // decoded and the row keeps its default picture. An empty url does nothing.
    void setImage(const QString& url, QLabel* label, QWidget* row);
    // The same for a picture file the user chose on this computer (read off the GUI thread too).
    void setLocalImage(const QString& path, QLabel* label, QWidget* row);
    // Puts the text into the bubble label, widens the bubble to the text (at least its minimum, at
    // most its maximum width, longer texts wrap) and fixes the row's height to the bubble's.
    void setTextAndSize(const QString& text, QLabel* label, QWidget* row, int nameHeight);
    // The local time now as "HH:mm".
    void setTime(QLabel* label);
    void setName(const QString& name, QLabel* label);

    // What the enlarged view opens: the path or address the row was bound with, the downloaded file
    // once it has arrived; empty for a text row or a refused address.
    QString picturePath() const { return m_picturePath; }
    QLabel* pictureLabel() const { return m_pictureLabel; }

    // The bubble width for a text of textWidth pixels: 1.5 times the text plus 5, within the bounds.
    static int bubbleWidth(int textWidth, int minWidth, int maxWidth);

    static constexpr int kThumbnailWidth = 80;
    static constexpr int kThumbnailHeight = 88;
    static constexpr int kPictureRowHeight = 120;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The thumbnail is shown (true) or the picture was refused or unreadable (false).
    void signal_pictureShown(bool shown);

public slots:
    void slot_onSuccess_getChatPicFilePath(QString filePath);
    void slot_onStart_getChatPicFilePath();
    void slot_onFinish_getChatPicFilePath();
    void slot_onFailure_getChatPicFilePath(int errorCode);

private:
    // Marks label as the thumbnail of path and sizes it and the row.
    void preparePicture(const QString& path, QLabel* label, QWidget* row);
    void onDownloadedPictureShown(bool shown);

    QString m_picturePath;
    QString m_downloadedPath;
    QPointer<NetworkImageReplyHolder> m_pictureRequest;
    QLabel* m_pictureLabel = nullptr;
};
