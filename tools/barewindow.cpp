// bare_window, bare_opengl_window: shows an empty main window, or one whose middle is an empty OpenGL 3.3
// widget as the waveform's is, and quits as soon as it has been drawn, for scripts/bench to weigh the
// program's own start against the least that Qt needs to put up such a window. Two programs, so that the
// first does not load the OpenGL libraries.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#ifdef WITH_OPENGL
#include <QOpenGLWidget>
#endif

#include <cstdlib>

namespace {

/// Quits once the paint that the event filter saw has been finished and flushed to the screen.
class QuitWhenDrawn final : public QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    QuitWhenDrawn quitter;
    window.installEventFilter(&quitter);
#ifdef WITH_OPENGL
    auto* drawing = new QOpenGLWidget;
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    drawing->setFormat(format);
    window.setCentralWidget(drawing);
#endif
    // About the size of a document window.
    window.resize(1500, 700);
    window.show();
    return QApplication::exec();
}
