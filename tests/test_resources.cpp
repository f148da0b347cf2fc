/*
 * Checks that the pictures, shaders and other files built into the program as Qt resources exist
 * and can be used. The expected names come from the source tree, from the qrc list and from paths
 * quoted in the sources, and are looked up in the resources of the running test. Two further tests
 * use them: one renders a sprite through a style sheet and compares pixels, the other compiles the
 * video shaders. Before creating the application, main tries to start a virtual X server and sets
 * the default OpenGL format; the shader test depends on both and is skipped if no X server came
 * up.
 */
#include "support/xvfbserver.h"

#include <QApplication>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QPushButton>
#include <QRegularExpression>
#include <QSurfaceFormat>
#include <QtTest>

namespace {
// Set in main before the tests run; while it is false the shader test skips itself.
bool g_haveXScreen = false;

// Reads the qrc from the source tree and turns each file entry into its resource path, so
// "image/a.png" becomes ":/image/a.png". This holds for entries without an alias under the root
// prefix. If the list cannot be opened or parsed the result is empty, which the caller's size
// check turns into a failure.
QStringList compiledInFiles()
{
    QFile qrc(QStringLiteral(NORVALE_SOURCE_DIR "/resources/images.qrc"));
    QDomDocument document;
    if (!qrc.open(QIODevice::ReadOnly) || !document.setContent(&qrc))
        return {};
    QStringList files;
    const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("file"));
    for (int i = 0; i < nodes.size(); ++i)
        files.append(QStringLiteral(":/") + nodes.at(i).toElement().text());
    return files;
}
} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void everyCompiledInPictureLoads()
    {
        const QStringList files = compiledInFiles();
        // A minimum size, so that an unreadable or nearly empty list cannot pass by giving the
        // loop nothing to check.
        QVERIFY(files.size() > 200);
        for (const QString& file : files) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            // Only entries below image/ have to decode as pictures; for the rest, existing is
            // enough.
            if (file.startsWith(QLatin1String(":/image/")))
                QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }

    // Every ":/..." picture that the sources and forms name is compiled in.
    void everyPictureTheSourcesNameExists()
    {
        // Matches literal paths only. ":/image/class/close.png" is found, but ":/image/icon%1.png"
        // is not, since % is outside the character class, so names completed at run time go
        // unchecked.
        const QRegularExpression path(
            QStringLiteral(R"(:/(image|languages|shader)/[A-Za-z0-9_./-]+\.[a-z]+)"));
        QDirIterator it(QStringLiteral(NORVALE_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
            QDirIterator::Subdirectories);
        int named = 0;
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            auto matches = path.globalMatch(text);
            while (matches.hasNext()) {
                const QString name = matches.next().captured(0);
                ++named;
                QVERIFY2(QFile::exists(name), qPrintable(source.fileName() + QLatin1String(": ") + name));
            }
        }
        // Guards against a wrong directory or pattern, with which the loops would find nothing and
        // pass.
        QVERIFY(named > 20);
    }

    // A sprite shown with a slice offset and "repeat" shows that frame alone.
    void spriteFramesAreSelectedBySlices()
    {
        // The last slice number is the left one: offset 20 cuts off the columns before the second
        // frame, so the 20 pixel wide button shows columns 20 to 39. grab renders the button
        // without showing it.
        const auto frame = [](int offset) {
            QPushButton button;
            button.setFixedSize(20, 20);
            button.setStyleSheet(
                QStringLiteral("QPushButton{border-image:url(:/image/class/close.png) 0 0 0 %1 repeat;}")
                    .arg(offset));
            return button.grab().toImage();
        };
        // The centre of each frame is the glyph's opaque middle.
        const QImage sprite(QStringLiteral(":/image/class/close.png"));
        for (int offset : {0, 20, 40}) {
            const QImage shown = frame(offset);
            QCOMPARE(shown.size(), QSize(20, 20));
            const QColor seen(shown.pixel(10, 10));
            const QColor drawn(sprite.pixel(offset + 10, 10));
            // The three channel differences are summed and may reach 23, which leaves room for
            // small rendering differences. QColor made from a pixel value ignores alpha, so only
            // an opaque pixel gives a meaningful comparison.
            QVERIFY2(qAbs(seen.red() - drawn.red()) + qAbs(seen.green() - drawn.green())
                        + qAbs(seen.blue() - drawn.blue())
                    < 24,
                qPrintable(QStringLiteral("frame %1: %2 shown, %3 drawn")
                               .arg(offset)
                               .arg(seen.name(), drawn.name())));
        }
        // The first two frames must differ at their centres; if they were alike, the loop could
        // pass even with the offset ignored.
        QVERIFY(sprite.pixel(10, 10) != sprite.pixel(30, 10));
    }

    void videoShadersCompileAndLink()
    {
        if (!g_haveXScreen)
            QSKIP("no X screen (Xvfb is not installed)");
        QOpenGLContext context;
        if (!context.create())
            QSKIP("no OpenGL on this X screen");
        QOffscreenSurface surface;
        surface.create();
        // Shaders can only be compiled while a context is current on this thread, so this comes
        // before the program is used.
        QVERIFY(context.makeCurrent(&surface));
        // A driver may grant less than was asked for. Pairs compare by major version first, so 4.0
        // passes and 3.2 is skipped.
        if (context.format().version() < qMakePair(3, 3))
            QSKIP("OpenGL 3.3 is not available");
        QOpenGLShaderProgram program;
        QVERIFY2(
            program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shader/video.vert")),
            qPrintable(program.log()));
        QVERIFY2(
            program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/shader/video.frag")),
            qPrintable(program.log()));
        QVERIFY2(program.link(), qPrintable(program.log()));
        // A location of -1 means that the linked program has no active uniform of that name.
        // Linking may drop a sampler that is declared but does not affect the output, so this also
        // shows that the planes are used.
        for (const char* plane : {"planeY", "planeU", "planeV"})
            QVERIFY2(program.uniformLocation(plane) >= 0, plane);
    }
};

int main(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it and the display outlives every
    // window. It also has to be chosen first, because Qt connects to the display while
    // QApplication is being constructed.
    XvfbServer xvfb;
    if (XvfbServer::isAvailable() && xvfb.start()) {
        xvfb.useForApplication();
        g_haveXScreen = true;
    }
    // The surface format of the client's start-up: OpenGL 3.3, core profile.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The context in the shader test sets no format of its own and takes this default.
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_resources.moc"
