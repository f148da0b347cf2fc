/*
 * Runs a multi-selection open dialog for pictures. The constructor sets the dialog up in the
 * interface locale and puts a proxy over its file system model; the proxy rewrites the display
 * text of the size and date columns and passes other requests through. choose() builds the dialog
 * on the stack, runs it modally and hands back the selected paths.
 */
#include "utility/widget/picturefiledialog.h"

#include "role/buildrole.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStandardPaths>

namespace {

// The file list's size and date columns, which the toolkit writes in the machine's locale, written
// in the interface's.
class LocalDatesModel : public QIdentityProxyModel
{
public:
    LocalDatesModel(const QLocale& locale, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_locale(locale)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int kSizeColumn = 1;
        constexpr int kDateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // The cast gives null while the source is not a QFileSystemModel; the base class then
        // answers.
        if (role == Qt::DisplayRole && files) {
            // The index belongs to the proxy; QFileSystemModel understands only its own indexes,
            // so it is mapped first.
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn)
                return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
            // Folders fall through to the base class and keep the text the model gives them.
            if (index.column() == kSizeColumn && !files->isDir(source))
                return m_locale.formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QLocale m_locale;
};

} // namespace

PictureFileDialog::PictureFileDialog(QWidget* parent, const QString& title, const QString& filter)
    : QFileDialog(parent, title, startFolder(), filter)
{
    setObjectName(QStringLiteral("pictureFileDialog"));
    // This comes before setProxyModel(), which has no effect while a native dialog is in use.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLocale(interfaceLocale());
    setProxyModel(new LocalDatesModel(interfaceLocale(), this));
    // Wide enough for the list's columns.
    resize(760, 460);
}

QString PictureFileDialog::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The platform can name a Pictures folder that does not exist, so the path is checked on disk
    // too.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QLocale PictureFileDialog::interfaceLocale()
{
    // Just the value 1 selects Chinese; other values give English.
    return isStudentApp() == 1 ? QLocale(QLocale::Chinese, QLocale::China)
                               : QLocale(QLocale::English, QLocale::UnitedStates);
}

QStringList PictureFileDialog::choose(QWidget* parent, const QString& title, const QString& filter)
{
    PictureFileDialog dialog(parent, title, filter);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}
