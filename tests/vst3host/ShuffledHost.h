#pragma once

#include <functional>
#include <map>
#include <optional>
#include <random>

#include "tests/vst3host/Vst3Rig.h"

namespace virela::test {

// A host that makes the calls a VST3 host may make, in an order drawn from its seed: it sets up, activates, starts and
// stops processing, processes buffers or stops sending them without a word, edits through the controller and queues
// the edit for the next buffer (or forgets to), automates, opens and closes the editor, saves and loads. After each
// save a fresh instance loads the state and must show what the controller showed; after each load the controller
// must show what a fresh instance shows, until something is edited.
class ShuffledHost {
public:
    explicit ShuffledHost(std::uint32_t seed);
    ~ShuffledHost();

    void run(int steps);

private:
    struct Step {
        const char* name;
        std::function<bool()> allowed;
        std::function<void()> take;
    };
    using Values = std::vector<double>;

    Values shownValues() const;
    // Compares, and lists the calls that led there.
    void expectSame(const Values& shown, const Values& expected, const char* when);
    Values freshlyLoaded(const std::string& state) const;

    void setUp();
    void process();
    void edit();
    void automate();
    void save();
    void load();
    void openEditor();
    void closeEditor();

    std::mt19937 random_;
    Vst3Rig rig_;
    std::vector<Vst::ParamID> editable_;
    std::vector<int32> stepCounts_;
    std::vector<Step> steps_;
    std::vector<std::string> taken_, saved_;
    std::map<Vst::ParamID, double> queued_;  // for the next buffer
    std::optional<Values> loaded_;           // while nothing has been edited since the last load
    IPtr<IPlugView> view_;
    bool active_ = false, processing_ = false;
    int32 maxFrames_ = 256;
};

}  // namespace virela::test
