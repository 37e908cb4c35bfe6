#include "app/preferences/GeneralPrefsPanel.h"

#include "app/widgets/PanelForm.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVDataFragment.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/ui/Bindings.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

QCheckBox* checkBoxFor(const QString& key, const QString& title)
{
    auto* box = new QCheckBox(localized(title));
    bindControl(box, BoundValues::userDefaults(), key);
    return box;
}

QSpinBox* numberFor(const QString& key, int minimum, int maximum, const QString& suffix = {},
                    int fallback = 0)
{
    auto* field = new QSpinBox;
    // Stored once typed in full: a first figure of 1 would, for a moment, leave documents one undo step.
    field->setKeyboardTracking(false);
    field->setRange(minimum, maximum);
    if (!suffix.isEmpty())
        field->setSuffix(" " + localized(suffix));
    BoundValues::userDefaults().follow(field, [=] {
        const QSignalBlocker quiet(field);
        field->setValue(defaults().intForKey(key, fallback));
    });
    QObject::connect(field, &QSpinBox::valueChanged, field, [=](int value) {
        if (value != defaults().intForKey(key, fallback))
            defaults().setValue(key, value);
    });
    return field;
}

} // namespace

QWidget* ZVGeneralPrefsPanel::makeView()
{
    auto* view = new QWidget;
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    addExplainedRow(*form, "Undo depth", numberFor(setting::undoDepth, 1, 10000),
                    "How many edits of each document can be undone. Fewer steps keep less old sound in "
                    "memory and on disk.");

    const int memory = int(ZVDataFragmentManager::defaultMegabytes());
    addExplainedRow(*form, "Memory for sounds",
                    numberFor(setting::maxRAMUsage, 16, std::max(memory * 4, 16), "MB", memory),
                    "Sound data up to this much is kept in memory; beyond it, new data goes to temporary "
                    "files. It starts at a quarter of this computer's memory.");

    // The setting says what not to do, the control what to do.
    auto* untitled = new QCheckBox(localized("Open a new document at start"));
    BoundValues::userDefaults().follow(
        untitled, [=] { untitled->setChecked(defaults().intForKey(setting::noUntitledSound) == 0); });
    QObject::connect(untitled, &QCheckBox::clicked, untitled,
                     [](bool checked) { defaults().setValue(setting::noUntitledSound, checked ? 0 : 1); });
    addExplainedRow(*form, untitled,
                    "When the program starts without a file to open, it shows an empty sound.");

    addExplainedRow(*form, checkBoxFor(ZVSmartEdits::enabledKey, "Soften the edges of edits"),
                    "Cutting, pasting and deleting blend a few milliseconds on each side, so that an edit "
                    "does not click.");
    addExplainedRow(*form, checkBoxFor(setting::highQuality, "Best sample-rate conversion"),
                    "Converting between sample rates uses the slowest and cleanest method.");
    addExplainedRow(*form,
                    checkBoxFor(setting::combinedSelection, "Select one channel at the waveform's edge"),
                    "Dragging in the top or bottom fifth of a stereo waveform selects only that channel, "
                    "and Ctrl-click adds a marker. When off, hold Ctrl to select one channel.");
    addExplainedRow(*form, checkBoxFor(setting::extendSelection, "Drag the selection's edges"),
                    "A click on the start or end of the selection moves that edge. Shift-click always "
                    "moves the nearer edge to the click.");
    addExplainedRow(*form, checkBoxFor(setting::canZoomNew, "Zoom with the scroll wheel"),
                    "The wheel zooms the waveform without Ctrl; with Ctrl it scrolls.");
    addExplainedRow(*form, checkBoxFor(setting::drawSelectionStatus, "Show the selection in the time ruler"),
                    "The ruler above the waveform marks the selected range.");
    addExplainedRow(*form, "Ruler text size", numberFor(setting::fontSize, 9, 14, "pt"),
                    "The size of the times written in the ruler.");
    addExplainedRow(*form, checkBoxFor(setting::displayFollowsPlayback, "Follow the play head"),
                    "While a sound plays, its window scrolls so that the play head stays in view.");
    addExplainedRow(*form, checkBoxFor(setting::alwaysShowPlayback, "Always show the play head"),
                    "The play head stays drawn where playback stopped, not only while a sound plays.");
    addExplainedRow(*form, "Smallest track height", numberFor(setting::minSizeView, 40, 400, "pt", 100),
                    "When many tracks share a window, none is drawn lower than this; the window "
                    "scrolls instead.");
    return view;
}
