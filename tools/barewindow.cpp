// bare_window: shows an empty main window and quits as soon as it has been drawn, for scripts/bench to
// weigh the program's own start against the least that Qt needs to put up a window.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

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
    window.resize(800, 500);
    window.show();
    return QApplication::exec();
}
