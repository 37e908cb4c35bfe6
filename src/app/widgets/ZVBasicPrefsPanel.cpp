#include "app/widgets/ZVBasicPrefsPanel.h"

#include "framework/ui/Icons.h"

ZVBasicPrefsPanel::~ZVBasicPrefsPanel()
{
    delete view_;
}

QIcon ZVBasicPrefsPanel::icon() const
{
    return tintedIcon(iconName());
}

QWidget* ZVBasicPrefsPanel::mainView()
{
    if (!view_)
        view_ = makeView();
    return view_;
}
