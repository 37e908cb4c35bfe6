#pragma once

#include <QString>

#include <memory>
#include <vector>

class QWPreferenceWindowController;
class ZVBasicPrefsPanel;

/// The preferences window, made of the panels added before it is first shown. It reopens on the pane
/// shown when it was last closed, where it was. One for the process; main thread.
class ZVPreferenceController final {
public:
    static constexpr auto selectedPaneKey = "ZVSelectedPrefsPane";
    static constexpr auto frameKey = "ZVPrefsPaneSize";
    static constexpr auto autosaveName = "ZVPreferencePanel";

    static ZVPreferenceController& sharedInstance();

    /// The built-in panels: general, sound, colour, units, advanced and temporary files. The updater adds
    /// its own with `addPanel`.
    void addBuiltInPanels();
    void addPanel(std::unique_ptr<ZVBasicPrefsPanel> panel);

    /// Builds the window on first use, and brings it to the front.
    void showWindow();
    /// Null until it was first shown.
    QWPreferenceWindowController* prefsWindow() const { return window_.get(); }
    /// Show the grid of every pane's icon, in one band or in a band per category.
    void sortByAlphabet();
    void sortByCategory();

private:
    ZVPreferenceController();
    void build();
    void offerIconGrid();
    void windowWillClose();

    std::vector<std::unique_ptr<ZVBasicPrefsPanel>> panels_;
    std::unique_ptr<QWPreferenceWindowController> window_;
};
