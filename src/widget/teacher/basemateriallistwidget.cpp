/*
 * Builds in code the window that the material lists share: a title row above a content area
 * holding the list. A LoadingWidget works on the content layout and switches between the list and
 * a text for the empty case; the frame starts with the list shown. Subclasses fill m_listWidget
 * and call showNoData when there is nothing to list.
 */
#include "widget/teacher/basemateriallistwidget.h"

#include "mgr/http/networkdownloadreplyholder.h"
#include "utility/pathutil.h"
#include "utility/widget/loadingwidget.h"

#include <QHBoxLayout>

MaterialListFrame::MaterialListFrame(const QString& title, QWidget* parent)
    : BaseMainWidget(parent)
{
    setResizable(false);
    setWindowFlags(Qt::FramelessWindowHint);
    resize(302, 422);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("widgetRoot"));
    root->setAttribute(Qt::WA_StyledBackground);
    // The selector names widgetRoot, so the border is not repeated on each child widget. The name
    // in the selector and the object name must stay the same.
    root->setStyleSheet(
        QStringLiteral("QWidget#widgetRoot\n{\nbackground-color: #ffffff;\nborder: 1px solid #c8c8c8;\n}"));
    outer->addWidget(root);
    auto* column = new QVBoxLayout(root);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    // Leaves room for the 1 px border: of the 302 x 422 frame, 300 x 420 remain for the title row
    // and the content.
    column->setContentsMargins(1, 1, 1, 1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(16, 10, 16, 10);
    m_labelTitle = new QLabel(title, root);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setStyleSheet(QStringLiteral("font-size: 14px;\nfont-weight: 500;\ncolor: #666666;"));
    titleRow->addWidget(m_labelTitle);
    titleRow->addStretch(1);
    m_closePushButton = new QPushButton(root);
    m_closePushButton->setObjectName(QStringLiteral("closePushButton"));
    m_closePushButton->setFixedSize(20, 20);
    m_closePushButton->setCursor(Qt::ArrowCursor);
    // One picture holds the three looks side by side, and the slice numbers cut away the other
    // two. With a picture 60 px wide, normal keeps the left 20 px, hover the middle and pressed
    // the right.
    m_closePushButton->setStyleSheet(QStringLiteral(
        "QPushButton\n{\nborder-image: url(:/image/class/btn_close.png) 0 40 0 0;\noutline: none;\n}\n"
        "QPushButton:hover\n{\nborder-image: url(:/image/class/btn_close.png) 0 20 0 20;\n}\n"
        "QPushButton:pressed\n{\nborder-image: url(:/image/class/btn_close.png) 0 0 0 40;\n}"));
    titleRow->addWidget(m_closePushButton);
    column->addLayout(titleRow);
    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("widgetContent"));
    // Takes the height left under the title row: about 380 px, since the row needs 20 for the
    // button and 10 above and below it.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(content);
    m_vlayoutContent = new QVBoxLayout(content);
    m_vlayoutContent->setObjectName(QStringLiteral("vlayoutContent"));
    m_vlayoutContent->setSpacing(0);
    m_vlayoutContent->setContentsMargins(0, 0, 0, 0);
    m_listWidget = new QListWidget(content);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setFocusPolicy(Qt::NoFocus);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setStyleSheet(QStringLiteral(
        "QListWidget\n{\nborder: none;\nbackground: white;\n}\n"
        "QListWidget::item\n{\nbackground: white;\n}\n"
        "QScrollBar:vertical\n{\nwidth: 8px;\nbackground: rgb(242, 242, 242);\n}\n"
        "QScrollBar::handle:vertical\n{\nbackground: rgb(210, 210, 210);\nborder-radius: 4px;\n}\n"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical\n{\nheight: 0px;\n}"));
    m_vlayoutContent->addWidget(m_listWidget);
    // Gets the layout that already holds the list, so it has to be made after the list was added.
    m_loading = new LoadingWidget(m_vlayoutContent, content);
    m_loading->setState(LoadingWidget::StateContent);
    connect(m_closePushButton, &QPushButton::clicked, this, &MaterialListFrame::on_closePushButton_clicked);
}

void MaterialListFrame::showNoData(const QString& text)
{
    // The text is set before the state, so the empty view never appears with an older text.
    m_loading->setStateText(LoadingWidget::StateNoData, text);
    m_loading->setState(LoadingWidget::StateNoData);
}

// Asks the download code for the path, so a caller can look for a file at the place a download
// would put it.
QString MaterialListFrame::materialFilePath(const QString& materialId, const QString& url)
{
    return NetWorkDownloadReplyHolder::getFinalFilePath(url, PathUtil::getTeacherMaterialDir(materialId));
}

void MaterialListFrame::on_closePushButton_clicked()
{
    close();
}
