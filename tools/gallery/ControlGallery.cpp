// Shows the shared controls side by side, in the program's style and palette, for looking at them in
// light and dark and at any scale factor.

#include "app/shell/Appearance.h"
#include "app/widgets/SmallViews.h"
#include "app/widgets/ToolButtons.h"
#include "app/widgets/ZVDisplaySlider.h"
#include "app/widgets/ZVGenericScaleView.h"
#include "app/widgets/ZVLocationController.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVNotificationView.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    defaults().registerBundleDefaults();
    const Appearance appearance;

    QWidget window;
    window.setWindowTitle("Controls");
    auto* columns = new QHBoxLayout(&window);
    auto* mover = new ZVMoverView;
    mover->setFixedHeight(120);
    columns->addWidget(mover, 0, Qt::AlignTop);

    auto* form = new QFormLayout;
    columns->addLayout(form, 1);
    auto* meter = new ZVSoundLevelIndicator;
    meter->setValue(12.5f);
    meter->setValue(20);
    meter->setMinimumWidth(260);
    form->addRow("Level meter", meter);

    auto* slider = new ZVDisplaySlider(std::log(0.1), std::log(20000.0));
    slider->setDoubleValue(std::log(250.0));
    form->addRow("Slider", slider);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new ZVImageButton("play", "Play"));
    buttons->addWidget(new ZVMenuButton("Add"));
    buttons->addWidget(new ZVArrowButton("Choose"));
    buttons->addWidget(new ZVImageButton("trash", "Delete"));
    buttons->addStretch();
    form->addRow("Buttons", buttons);

    auto* location = new QComboBox;
    auto* chooser = new ZVLocationController(location, &window);
    chooser->setHasOriginal(true);
    form->addRow("Location", location);

    auto* horizontal = new ZVGenericScaleView;
    horizontal->setRange(0, 1);
    horizontal->setFormat("%0.1f");
    horizontal->setMinimumWidth(300);
    form->addRow("Scale", horizontal);
    auto* vertical = new ZVGenericScaleView(nullptr, {60, 200});
    vertical->setLogarithmic(true);
    vertical->setRange(20, 20000);
    vertical->setFormat("%0.0f");
    vertical->setMinimumSize(60, 200);

    auto* track = new ZVTrackBackgroundView;
    track->setMinimumSize(200, 60);
    auto* separator = new ZVSeparatorView;
    separator->setFixedHeight(9);
    auto* stack = new QVBoxLayout;
    stack->addWidget(track);
    stack->addWidget(separator);
    auto* overlayOwner = new QLabel;
    overlayOwner->setMinimumSize(260, 110);
    overlayOwner->setAutoFillBackground(true);
    overlayOwner->setBackgroundRole(QPalette::Base);
    auto* overlay = new ZVNotificationView(overlayOwner, "Recording", 10);
    overlay->setFontSize(28);
    overlay->setVisible(true);
    stack->addWidget(overlayOwner);
    auto* row = new QHBoxLayout;
    row->addWidget(vertical);
    row->addLayout(stack, 1);
    form->addRow("Views", row);

    window.show();
    return QApplication::exec();
}
