#pragma once

#include "utility/widget/basemainwidget.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVector>

class LoadingWidget;

// The frame the teacher's material pop-ups share (302 x 422, white, a grey border): a title row
// with a close button over a list whose empty state is said in words. Not resizable.
class MaterialListFrame : public BaseMainWidget
{
    Q_OBJECT
public:
    MaterialListFrame(const QString& title, QWidget* parent);

    QListWidget* listWidget() const { return m_listWidget; }
    QLabel* titleLabel() const { return m_labelTitle; }
    // Shows text in place of the list.
    void showNoData(const QString& text);
    // Where a file of the lesson's material (materialId) lies once downloaded from url.
    static QString materialFilePath(const QString& materialId, const QString& url);

public slots:
    void on_closePushButton_clicked();

protected:
    QVBoxLayout* m_vlayoutContent;
    QListWidget* m_listWidget;
    QLabel* m_labelTitle;
    QPushButton* m_closePushButton;
    LoadingWidget* m_loading;
};

// A list pop-up whose rows are made from a list of T: the subclass makes the row of one element;
// a row can be replaced in place (the list disposes of the old row; a row asks for its replacement
// through a queued call, so that it is never inside one of its own slots then).
template <typename T> class BaseListWidgetContainer : public MaterialListFrame
{
public:
    using MaterialListFrame::MaterialListFrame;

    virtual QListWidget* getListWidget() const = 0;
    virtual QWidget* createItemWidget(QListWidgetItem* item, const T& data) = 0;
    virtual void onItemWidgetCreated(const T& data, QListWidgetItem* item, QWidget* widget)
    {
        Q_UNUSED(data)
        Q_UNUSED(item)
        Q_UNUSED(widget)
    }

    void fillItems(const QVector<T>& list)
    {
        m_items = list;
        for (const T& element : list) {
            auto* item = new QListWidgetItem(getListWidget());
            putItemWidget(item, element);
        }
    }

    void replaceItemWidget(QListWidgetItem* item, const T& element) { putItemWidget(item, element); }

    const QVector<T>& items() const { return m_items; }

private:
    void putItemWidget(QListWidgetItem* item, const T& element)
    {
        QWidget* widget = createItemWidget(item, element);
        getListWidget()->setItemWidget(item, widget);
        item->setSizeHint(widget->size());
        onItemWidgetCreated(element, item, widget);
    }

    QVector<T> m_items;
};
