#pragma once

#include <QFileDialog>
#include <QLocale>

// The dialog that picks pictures to send in the chat: the toolkit's own (not the desktop's) file
// dialog, opening in the user's Pictures folder (the home folder where there is none), with its
// texts and the files' dates in the interface language.
class PictureFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    PictureFileDialog(QWidget* parent, const QString& title, const QString& filter);

    // The user's Pictures folder when it exists, else the home folder.
    static QString startFolder();
    // The interface language's locale: Chinese in the student program, English in the teacher's.
    static QLocale interfaceLocale();

    // Asks for pictures and returns the chosen files (none when cancelled).
    static QStringList choose(QWidget* parent, const QString& title, const QString& filter);
};
