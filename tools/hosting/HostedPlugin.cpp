/*
 * Takes one plug-in through the CLAP life cycle: create, initialise, activate, start processing,
 * then the way back down in `destroy`. Extensions are asked for by id at each use, and a missing
 * one becomes an exception. Calls that belong to the audio thread are made inside an
 * AudioThreadScope, so that the host's thread checks answer accordingly. Events pushed to `input_`
 * are used up by the next `process` or `flush`, which first empties `output_` and then lets the
 * plug-in fill it.
 */
#include "tools/hosting/HostedPlugin.h"

#include <stdexcept>
#include <utility>

#include "platform/Desktop.h"

namespace virela::hosting {
namespace {

void require(bool succeeded, std::string_view what) {
    if (!succeeded) throw std::runtime_error("The plug-in refused to " + std::string(what) + '.');
}

}  // namespace

HostedPlugin::HostedPlugin(const clap_plugin_entry_t& entry, bool hostOffersTimers) : services_(hostOffersTimers) {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    require(factory && factory->get_plugin_count(factory) > 0, "describe itself");
    plugin_ = factory->create_plugin(factory, services_.clapHost(), factory->get_plugin_descriptor(factory, 0)->id);
    require(plugin_, "be created");
    // No destructor runs for an object whose constructor throws, so a plug-in that fails here has
    // to be destroyed by hand first.
    if (!plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        require(false, "initialise");
    }
    services_.onTimer = [this](clap_id timer) {
        extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT).on_timer(plugin_, timer);
    };
}

HostedPlugin::~HostedPlugin() { destroy(); }

void HostedPlugin::destroy() {
    // The destructor comes through here again after an explicit `destroy`, and then finds nothing
    // to do.
    if (!plugin_) return;
    destroyEditor();
    deactivate();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

const void* HostedPlugin::findExtension(const char* id) const {
    const void* record = plugin_->get_extension(plugin_, id);
    // The test stands outside `require` so that the message is put together only on failure.
    if (!record) require(false, std::string("offer ") + id);
    return record;
}

void HostedPlugin::activate(double sampleRate, std::uint32_t maxFrames) {
    // A running plug-in is stopped first, so this can also be called to change the sample rate or
    // block size.
    deactivate();
    // Blocks may hold from 1 to `maxFrames` frames, which binds later calls of `process`.
    active_ = plugin_->activate(plugin_, sampleRate, 1, maxFrames);
    require(active_, "activate");
    const HostServices::AudioThreadScope audioThread;
    require(plugin_->start_processing(plugin_), "start processing");
}

void HostedPlugin::deactivate() {
    if (!std::exchange(active_, false)) return;
    {
        // The scope closes before `deactivate` is called below, since CLAP puts stopping on the
        // audio thread but deactivating on the main thread.
        const HostServices::AudioThreadScope audioThread;
        plugin_->stop_processing(plugin_);
    }
    plugin_->deactivate(plugin_);
}

void HostedPlugin::process(std::span<float> left, std::span<float> right, const clap_event_transport_t* transport) {
    // The block's length comes from `left` alone, so `right` must be at least as long.
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer_t buffer{.data32 = channels, .channel_count = 2};
    const clap_process_t call{.steady_time = framesProcessed_,
                              .frames_count = static_cast<std::uint32_t>(left.size()),
                              .transport = transport,
                              .audio_outputs = &buffer,
                              .audio_outputs_count = 1,
                              .in_events = input_.asInput(),
                              .out_events = output_.asOutput()};
    const HostServices::AudioThreadScope audioThread;
    // Cleared before the call and not after it, so that a flush the plug-in asks for while
    // processing is not lost.
    services_.flushWanted.clear();
    output_.clear();
    plugin_->process(plugin_, &call);
    input_.clear();
    // Counts frames over the object's whole life: after blocks of 512 and 256 frames, the next one
    // starts at 768.
    framesProcessed_ += call.frames_count;
}

void HostedPlugin::flush() {
    const clap_plugin_params_t& extension = params();
    // CLAP wants `flush` on the audio thread while the plug-in is active and on the main thread
    // otherwise, so the scope is opened only in the first case.
    std::optional<HostServices::AudioThreadScope> audioThread;
    if (active_) audioThread.emplace();
    services_.flushWanted.clear();
    output_.clear();
    extension.flush(plugin_, input_.asInput(), output_.asOutput());
    input_.clear();
}

void HostedPlugin::idle() {
    // The mark is taken before the call, so a request made inside `on_main_thread` waits for the
    // next `idle`.
    if (services_.callbackWanted.take()) plugin_->on_main_thread(plugin_);
    services_.fireTimers();
}

double HostedPlugin::paramValue(clap_id id) const {
    double value = 0.0;
    require(params().get_value(plugin_, id, &value), "give a parameter's value");
    return value;
}

std::string HostedPlugin::saveState() const {
    std::string state;
    const clap_ostream_t stream{&state, [](const clap_ostream_t* self, const void* bytes, std::uint64_t size) {
                                    static_cast<std::string*>(self->ctx)->append(static_cast<const char*>(bytes), size);
                                    return static_cast<std::int64_t>(size);
                                }};
    require(extension<clap_plugin_state_t>(CLAP_EXT_STATE).save(plugin_, &stream), "save its state");
    return state;
}

bool HostedPlugin::loadState(std::string_view state) const {
    // The context is the local view itself, and each read cuts off its front. Ten bytes read eight
    // at a time give 8, then 2, then 0, which is the end of the stream.
    const clap_istream_t stream{&state, [](const clap_istream_t* self, void* bytes, std::uint64_t size) {
                                    auto& rest = *static_cast<std::string_view*>(self->ctx);
                                    const std::size_t count = rest.copy(static_cast<char*>(bytes), size);
                                    rest.remove_prefix(count);
                                    return static_cast<std::int64_t>(count);
                                }};
    return extension<clap_plugin_state_t>(CLAP_EXT_STATE).load(plugin_, &stream);
}

platform::PixelSize HostedPlugin::createEditor() {
    // The flag is set before the size is asked for, so an editor that cannot give its size is
    // still destroyed later.
    hasEditor_ = gui().create(plugin_, platform::windowApiName(), false);
    platform::PixelSize size;
    require(hasEditor_ && gui().get_size(plugin_, &size.width, &size.height), "create its editor");
    return size;
}

void HostedPlugin::showEditor(platform::NativeWindow parent) {
    // The union's members all hold the same handle.
    const clap_window_t window{.api = platform::windowApiName(), .ptr = reinterpret_cast<void*>(parent)};
    require(gui().set_parent(plugin_, &window) && gui().show(plugin_), "show its editor");
}

platform::PixelSize HostedPlugin::resizeEditor(platform::PixelSize size) {
    // `adjust_size` changes `size` in place, so what is set and returned is the plug-in's choice
    // and not the caller's.
    require(gui().adjust_size(plugin_, &size.width, &size.height) && gui().set_size(plugin_, size.width, size.height),
            "resize its editor");
    return size;
}

void HostedPlugin::destroyEditor() {
    // The flag falls with the first call, so repeated calls, or one without an editor, do nothing.
    if (std::exchange(hasEditor_, false)) gui().destroy(plugin_);
}

}  // namespace virela::hosting
