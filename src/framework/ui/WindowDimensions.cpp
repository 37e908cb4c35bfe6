#include "framework/ui/WindowDimensions.h"

#include "platform/system/UserDefaults.h"

#include <QGuiApplication>
#include <QWidget>

void saveDimensionsToPrefs(const QWidget& window, const QString& key)
{
    const QRect frame = window.geometry();
    defaults().setValue(key, QVariantList{frame.x(), frame.y(), frame.width(), frame.height()});
}

void loadDimensionsFromPrefs(QWidget& window, const QString& key, Qt::Orientations sizes)
{
    const QVariantList numbers = defaults().value(key).toList();
    if (numbers.size() != 4)
        return;

    const QPoint position(numbers[0].toInt(), numbers[1].toInt());
    const QSize size(sizes & Qt::Horizontal ? numbers[2].toInt() : window.width(),
                     sizes & Qt::Vertical ? numbers[3].toInt() : window.height());
    if (size.isEmpty())
        return;
    if (QGuiApplication::screenAt(position))
        window.setGeometry({position, size});
    else
        window.resize(size);
}
