#include "platform/units/UnitView.h"

#include "platform/units/Lv2Nodes.h"
#include "platform/units/Lv2Unit.h"
#include "platform/units/UnitError.h"

#include <QObject>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

#include <dlfcn.h>

namespace {

std::string pathOf(const LilvNode* uri)
{
    char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
    std::string result = path ? path : "";
    lilv_free(path);
    return result;
}

class Lv2View final : public UnitView {
public:
    Lv2View(Lv2Unit& unit, std::uintptr_t parent);
    ~Lv2View() override;

    std::uintptr_t window() const override { return std::uintptr_t(widget_); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool idle() override;

private:
    void sendChanges(bool all);

    Lv2Unit& unit_;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<float> sent_;
    LV2UI_Resize resize_{};
};

Lv2View::Lv2View(Lv2Unit& unit, std::uintptr_t parent)
    : unit_(unit)
{
    Lv2Plugins& plugins = Lv2Plugins::instance();
    const auto held = plugins.lock();
    const Lv2Node x11(plugins.world(), LV2_UI__X11UI);
    LilvUIs* views = lilv_plugin_get_uis(unit.plugin());
    const LilvUI* chosen = nullptr;
    LILV_FOREACH(uis, entry, views)
    if (!chosen && lilv_ui_is_a(lilv_uis_get(views, entry), x11.node))
        chosen = lilv_uis_get(views, entry);
    const auto refuse = [&](const QString& why) {
        lilv_uis_free(views);
        return UnitError(QObject::tr("The window of “%1” cannot be shown: %2")
                             .arg(unit.description().name, why)
                             .toStdString());
    };
    if (!chosen)
        throw refuse(QObject::tr("it has none that can be embedded."));

    const std::string binary = pathOf(lilv_ui_get_binary_uri(chosen));
    const std::string bundle = pathOf(lilv_ui_get_bundle_uri(chosen));
    const std::string uri = lilv_node_as_uri(lilv_ui_get_uri(chosen));
    // Never unloaded: views that draw with OpenGL leave threads and handlers behind.
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        throw refuse(QString::fromUtf8(dlerror()));
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    for (uint32_t index = 0; entry && !descriptor_; ++index) {
        const LV2UI_Descriptor* candidate = entry(index);
        if (!candidate)
            break;
        if (uri == candidate->URI)
            descriptor_ = candidate;
    }
    if (!descriptor_)
        throw refuse(QObject::tr("its library does not hold it."));

    resize_ = {this, [](LV2UI_Feature_Handle handle, int width, int height) {
                   auto& view = *static_cast<Lv2View*>(handle);
                   view.width_ = width;
                   view.height_ = height;
                   return 0;
               }};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the plug-in interface takes the window id as a pointer.
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    const LV2_Feature mapFeature{LV2_URID__map, plugins.mapFeature()};
    const LV2_Feature unmapFeature{LV2_URID__unmap, plugins.unmapFeature()};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, unit.handle()};
    std::vector<const LV2_Feature*> features{&parentFeature, &mapFeature, &unmapFeature, &resizeFeature,
                                             &idleFeature};
    if (unit.handle())
        features.push_back(&instanceFeature);
    features.push_back(nullptr);

    const auto write = [](LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                          const void* buffer) {
        auto& view = *static_cast<Lv2View*>(const_cast<void*>(controller));
        if (protocol != 0 || size != sizeof(float))
            return;
        float value;
        std::memcpy(&value, buffer, sizeof(float));
        view.unit_.setParameterValue(view.unit_.parameterOfPort(port), value);
        if (port < view.sent_.size())
            view.sent_[port] = value;
    };
    handle_ = descriptor_->instantiate(descriptor_, lilv_node_as_uri(lilv_plugin_get_uri(unit.plugin())),
                                       bundle.c_str(), write, this, &widget_, features.data());
    if (!handle_)
        throw refuse(QObject::tr("it did not start."));
    lilv_uis_free(views);
    if (descriptor_->extension_data)
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
    sent_.assign(unit.portCount(), std::nanf(""));
    sendChanges(true);
}

Lv2View::~Lv2View()
{
    descriptor_->cleanup(handle_);
}

void Lv2View::sendChanges(bool all)
{
    if (!descriptor_->port_event)
        return;
    for (uint32_t port = 0; port < sent_.size(); ++port) {
        const int parameter = unit_.parameterOfPort(port);
        if (parameter < 0)
            continue;
        const float value = unit_.parameterValue(parameter);
        if (all || value != sent_[port]) {
            sent_[port] = value;
            descriptor_->port_event(handle_, port, sizeof(float), 0, &value);
        }
    }
}

bool Lv2View::idle()
{
    sendChanges(false);
    return !idle_ || idle_->idle(handle_) == 0;
}

} // namespace

std::unique_ptr<UnitView> UnitView::create(Unit& unit, std::uintptr_t parentWindow)
{
    auto* plugin = dynamic_cast<Lv2Unit*>(&unit);
    if (!plugin || !unit.description().hasOwnView)
        throw UnitError(
            QObject::tr("“%1” has no window of its own.").arg(unit.description().name).toStdString());
    return std::make_unique<Lv2View>(*plugin, parentWindow);
}
