/*
 * Builds the panel for one day: the lessons are split into booked and finished, and each half that
 * is not empty gets a heading and a block of cards in one column. Booked cards have their join
 * signal forwarded to the widget's own signal; finished cards stay unconnected. The cards are
 * children of the widget and are also kept in the two lists its getters return. Filling the panel
 * installs the widget's layout, and a QWidget holds only one, so a new day needs a new widget.
 */
#include "widget/student/onedayclasswidget.h"

#include "session/student/daylessons.h"
#include "ui_onedayclasswidget.h"
#include "utility/translatelanguage.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: rgb(129, 129, 129);\nfont-family: MicrosoftSansSerif;\n"
                                        "font-size: 18px;\ntext-align: left;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

OneDayClassWidget::OneDayClassWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OneDayClassWidget)
{
    ui->setupUi(this);
}

OneDayClassWidget::~OneDayClassWidget()
{
    delete ui;
}

// Cards keep the order of lessons. The row or grid is handed to column, which takes it over as a
// nested layout. Callers pass a non-empty list; an empty one would still add an empty grid with
// its spacing.
QList<CourseDetailsItem*> OneDayClassWidget::addSection(
    QBoxLayout* column, const QList<BookedCourseDetail>& lessons)
{
    QList<CourseDetailsItem*> cards;
    for (const BookedCourseDetail& lesson : lessons) {
        auto* card = new CourseDetailsItem(this);
        card->bindData(lesson);
        cards.append(card);
    }
    if (cards.size() == 1) {
        auto* row = new QHBoxLayout;
        row->setSpacing(100);
        row->addWidget(cards.first(), 1);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(20);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // Fills row by row: card 0 goes to (0, 0), card 1 to (0, 1), card 2 to (1, 0), so an odd
        // count leaves the last right-hand cell empty.
        for (int j = 0; j < cards.size(); ++j)
            grid->addWidget(cards.at(j), j / 2, j % 2);
        column->addLayout(grid);
    }
    return cards;
}

void OneDayClassWidget::setClassInfo(const QList<BookedCourseDetail>& lessons)
{
    const DayLessons day = DayLessons::split(lessons);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 20, 0);
    column->setSpacing(20);
    if (day.booked.isEmpty() && day.finished.isEmpty()) {
        qInfo("no class");
        // A day without lessons says so rather than leaving the panel blank.
        auto* none = new QLabel(Translatelanguage::instance()->getText(QStringLiteral("noclass")), this);
        none->setObjectName(QStringLiteral("labelNoClass"));
        none->setStyleSheet(QStringLiteral("color: rgb(129, 129, 129);\nfont-size: 16px;"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }

    if (!day.booked.isEmpty()) {
        column->addWidget(sectionLabel(QStringLiteral("已预约的课程"), this));
        m_booked = addSection(column, day.booked);
        for (CourseDetailsItem* card : qAsConst(m_booked)) {
            connect(card, &CourseDetailsItem::signal_clickedJoinClass, this,
                &OneDayClassWidget::signal_clickedJoinClass);
        }
    }
    if (!day.finished.isEmpty()) {
        // The line separates two sections, so it is left out when finished lessons stand alone.
        if (!day.booked.isEmpty()) {
            auto* line = new QFrame(this);
            line->setObjectName(QStringLiteral("line"));
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setStyleSheet(QStringLiteral("background-color: rgba(241, 241, 241, 100);"));
            column->addWidget(line);
        }
        column->addWidget(sectionLabel(QStringLiteral("已完结的课程"), this));
        m_finished = addSection(column, day.finished);
    }
    // Takes up the spare height, so that the sections stay together at the top.
    column->addStretch();
}
